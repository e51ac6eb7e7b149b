/*
 * Gives each test a fresh temporary directory, runs the built program there as a child process,
 * and collects its output and how it ended. Scratch::start builds the command line, makes two
 * pipes and forks. The child rewires its descriptors and resets signals, limits and environment
 * before execv, while the parent hands the pid and read ends to a Started. Started::wait reads
 * both pipes until end of file, kills the child at the deadline, then reaps it. The remaining
 * functions build expected text and mask output that varies from run to run.
 */
#include "program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace spectal::test {

namespace fs = std::filesystem;

Scratch::Scratch() {
  std::string tmpl = (fs::temp_directory_path() / "spectal-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, hence the writable string; on success the
  // directory already exists with mode 0700.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  fs::remove_all(dir_, ec);
}

void Scratch::write(const std::string& name, const std::string& content) const {
  std::ofstream f(dir_ / name, std::ios::binary);
  f << content;
}

std::string readfile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Scratch::read(const std::string& name) const { return readfile(dir_ / name); }

bool Scratch::exists(const std::string& name) const {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink still counts as existing.
  return fs::symlink_status(dir_ / name, ec).type() != fs::file_type::not_found;
}

std::vector<std::string> Scratch::files() const {
  std::vector<std::string> names;
  // directory_iterator gives no defined order; sorting lets tests compare against a fixed list.
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The command line that starts spectal: the wrapper (valgrind), the
// emulator (qemu-i386), the program, then `args`.
std::vector<std::string> commandline(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // An empty wrapper yields no words; "valgrind --quiet" yields two.
  std::istringstream wrapper(SPECTAL_WRAPPER);  // words separated by blanks
  for (std::string w; wrapper >> w;) words.push_back(w);
  std::string emulator = SPECTAL_EMULATOR;
  if (!emulator.empty()) words.push_back(emulator);
  words.push_back(SPECTAL_EXE);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace

std::unique_ptr<Started> Scratch::start(const std::vector<std::string>& args,
                                        const Options& opt) const {
  std::vector<std::string> words = commandline(args);
  std::vector<char*> argv;
  // argv points into `words`, which stay alive in this frame until execv.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  // Standard output that the test does not capture has no reader: a broken
  // pipe loses its reader before the program could write into it.
  if (opt.out != Stdout::captured) {
    // With the read end closed before fork, no process holds it, so the program's first write to
    // descriptor 1 fails with EPIPE or raises SIGPIPE.
    close(out[0]);
    out[0] = -1;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(err[1], 2);
    if (chdir(dir_.c_str()) != 0) _exit(127);
    // Standard output on a file, opened as a shell opens it.
    auto outto = [](const char* path, int flags) {
      const int fd = open(path, flags, 0666);
      // Status 127 marks a failed setup in the child, the same status a failed execv gives.
      if (fd < 0) _exit(127);
      // If open returned 1 because descriptor 1 was free, duplicating and closing it would leave
      // no standard output.
      if (fd != 1) {
        dup2(fd, 1);
        close(fd);
      }
    };
    switch (opt.out) {
      case Stdout::captured:
      case Stdout::brokenpipe: dup2(out[1], 1); break;
      // Nothing replaces descriptor 1, so the program's writes fail with EBADF.
      case Stdout::closed: close(1); break;
      case Stdout::full: outto("/dev/full", O_WRONLY); break;
      case Stdout::truncated: outto(opt.outname.c_str(), O_WRONLY | O_CREAT | O_TRUNC); break;
      case Stdout::appended: outto(opt.outname.c_str(), O_WRONLY | O_CREAT | O_APPEND); break;
      case Stdout::readwrite: outto(opt.outname.c_str(), O_RDWR | O_CREAT); break;
    }
    // The program keeps only descriptors 1 and 2; a stray write end held there would keep wait
    // from ever seeing end of file.
    if (out[0] >= 0) close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    // Files the program creates get mode 0666 less this mask; the default 022 gives 0644.
    umask(opt.umask);
    // The test process's own dispositions and mask are not the program's to
    // inherit.
    for (int sig : {SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
    for (int sig : kEndingSignals) signal(sig, SIG_DFL);
    for (int sig : opt.ignoredsignals) signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    // Signals blocked in the test process would otherwise stay blocked across execv.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // SIGQUIT and SIGXCPU dump core: never into the scratch directory.
    const rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    if (opt.filesize_limit >= 0) {
      // Soft and hard limits are equal, so the program cannot raise them; writing past the file
      // size limit raises SIGXFSZ, reset to its default above.
      rlimit lim{static_cast<rlim_t>(opt.filesize_limit), static_cast<rlim_t>(opt.filesize_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (opt.addressspace_limit >= 0) {
      rlimit lim{static_cast<rlim_t>(opt.addressspace_limit),
                 static_cast<rlim_t>(opt.addressspace_limit)};
      setrlimit(RLIMIT_AS, &lim);
    }
    if (opt.meddle) {
      // Into the program only: under qemu, not into the emulator itself.
      if (std::string(SPECTAL_EMULATOR).empty()) {
        setenv("LD_PRELOAD", SPECTAL_MEDDLE, 1);
      } else {
        // QEMU_SET_ENV sets the variable in the guest's environment only; the two literals join
        // into one string.
        setenv("QEMU_SET_ENV", "LD_PRELOAD=" SPECTAL_MEDDLE, 1);
      }
      // The address sanitizer wants its runtime first among the libraries.
      const char* asan = getenv("ASAN_OPTIONS");
      // Existing options are kept; "detect_leaks=0" becomes
      // "detect_leaks=0:verify_asan_link_order=0".
      setenv(
          "ASAN_OPTIONS",
          ((asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0").c_str(),
          1);
    }
    // Applied last, opt.env can override anything set above, LD_PRELOAD included.
    for (const auto& [name, value] : opt.env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // execv does not search PATH, so the first word must be a path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Without these closes, the parent's own write ends would keep its reads from ever reaching end
  // of file.
  close(out[1]);
  close(err[1]);
  // out[0] is -1 when output is not captured; wait leaves it out of its count and poll ignores it.
  return std::make_unique<Started>(pid, out[0], err[0], opt.timeout_seconds);
}

Result Scratch::run(const std::vector<std::string>& args, const Options& opt) const {
  // wait sets waited_, so the temporary Started's destructor sends no kill.
  return start(args, opt)->wait();
}

namespace {
void drain(int fd, std::string& into) {
  char buf[65536];
  // One read per call; wait calls this each time poll reports the descriptor ready.
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) into.append(buf, static_cast<std::size_t>(n));
}
}  // namespace

Started::~Started() {
  // Kills and reaps an unwaited run, so no zombie or open pipe outlives the Started.
  if (!waited_) {
    kill(SIGKILL);
    wait();
  }
}

void Started::kill(int sig) const { ::kill(pid_, sig); }

Result Started::wait() {
  Result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  // The number of read ends still open; the loop ends when both are closed.
  int open = (out_ >= 0) + (err_ >= 0);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The kill is sent once; afterwards poll blocks without a timeout until the dead child's pipes
    // report end of file.
    if (left.count() <= 0 && !r.timedout) {
      r.timedout = true;
      kill(SIGKILL);
    }
    if (poll(fds, 2, r.timedout ? -1 : static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      std::string& into = i == 0 ? r.out : r.err;
      std::size_t before = into.size();
      drain(fds[i].fd, into);
      // A read that adds nothing, whether end of file or an error, closes that descriptor.
      if (into.size() == before) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int ws = 0;
  while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  // A signal death leaves status at -1; a normal exit leaves signal at 0.
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  return r;
}

std::string endnotice(int sig) {
  // qemu-i386 (7.2) reports a guest ended by SIGQUIT, a signal it dumps the
  // guest's core for, as "core dumped" even when RLIMIT_CORE allows none;
  // SIGXCPU, not one of those, ends qemu itself without a word. valgrind
  // --quiet says nothing, and writes no vgcore file under that limit.
  if (std::string(SPECTAL_EMULATOR) != "" && sig == SIGQUIT)
    return "qemu: uncaught target signal 3 (Quit) - core dumped\n";
  return "";
}

const char* noaddresslimit(bool started) {
  // The emulator is checked first, so a qemu build always gives that reason, whatever `started`
  // is.
  if (std::string(SPECTAL_EMULATOR) != "") return "an address-space limit stops qemu";
  if (started && std::string(SPECTAL_WRAPPER) != "")
    return "an address-space limit stops the wrapper";
#if defined(__SANITIZE_ADDRESS__)
  return "the address sanitizer needs all the address space";
#else
  return nullptr;
#endif
}

std::string bannertext() {
#if defined(__x86_64__)
  const char* platform = "For 64-bit Linux";
#else
  const char* platform = "For 32-bit Linux";
#endif
  // The modified line is already in masked() form, so it compares directly with masked output.
  return std::string("\n S P E C T A L\n ") + platform +
         "\n Last modified: <time>\n"
         "\n"
         " Copyright (C) 2026 The spectal developers; free software, no warranty\n"
         " Written by the spectal developers, computational materials science\n"
         " Report faults on the spectal issue tracker\n"
         "\n";
}

std::string errorblock(const std::string& reason) {
  return " ::: ERROR :::\n Nothing has been done!\n " + reason +
         "\n Please use -h option for more information\n\n";
}

std::string masked(const std::string& out) {
  static const std::regex modified("\n Last modified: [^\n]*\n");
  // The CPU-time field must be exactly eight blanks, digits, dots or stars, such as "   0.012"; a
  // field of any other width is left as it is.
  static const std::regex cpu("\n CPU time \\(s\\): [ 0-9.*]{8}\n");
  std::string s = std::regex_replace(out, modified, "\n Last modified: <time>\n");
  return std::regex_replace(s, cpu, "\n CPU time (s): <secs>\n");
}

}  // namespace spectal::test
