#include "signals.h"

#include <signal.h>

#include "outfile.h"

namespace spectal {

namespace {

// Every signal whose default action ends the process and that someone is
// likely to send: from the terminal, kill, a CPU-time limit, or a batch
// system before its time limit.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void endbysignal(int sig) {
  discardopenoutput();
  // End as the signal would have ended the run: its default action, which
  // the unblocking delivers at once.
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void installsignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction act = {};
  act.sa_handler = endbysignal;
  sigemptyset(&act.sa_mask);
  for (int sig : kEnding) sigaddset(&act.sa_mask, sig);  // one handler at a time
  for (int sig : kEnding) {
    struct sigaction was;
    // A signal ignored by whoever started the run (nohup, a background job)
    // stays ignored.
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) {
      sigaction(sig, &act, nullptr);
    }
  }
}

}  // namespace spectal
