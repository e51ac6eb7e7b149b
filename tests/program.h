// Runs the built spectal (under the emulator in the i386 build) in a
// scratch directory and collects what it printed.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace spectal::test {

struct Result {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  bool timedout = false;  // killed after Options::timeout_seconds
  std::string out;
  std::string err;
};

// Where the program's standard output goes.
enum class Stdout {
  captured,    // a pipe, read into Result::out
  closed,      // no descriptor 1 at all
  brokenpipe,  // a pipe whose reader has gone
  full,        // /dev/full: every write fails with ENOSPC
  // The file Options::outname in the run's directory, opened as a shell
  // opens it for "> name", ">> name" and "1<> name".
  truncated,
  appended,
  readwrite,
};

struct Options {
  std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
  mode_t umask = 022;
  long long filesize_limit = -1;      // RLIMIT_FSIZE in bytes
  long long addressspace_limit = -1;  // RLIMIT_AS in bytes
  Stdout out = Stdout::captured;
  std::string outname;              // for Stdout::truncated, appended and readwrite
  int timeout_seconds = 600;        // then the run is killed
  std::vector<int> ignoredsignals;  // ignored at start, as nohup or a background job does
  bool meddle = false;              // preload tests/meddle.cc (told by env what to do)
};

// The signals that end a run, each of them discarding the open output file.
inline constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                         SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

// A run of spectal started in the background.
class Started {
 public:
  Started(pid_t pid, int out, int err, int timeout_seconds)
      : pid_(pid), out_(out), err_(err), timeout_(timeout_seconds) {}
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started();

  // Sends a signal to the process (to the emulator or wrapper, which
  // passes it on).
  void kill(int sig) const;
  // Collects what it prints until it ends, and how it ended.
  Result wait();

 private:
  pid_t pid_;
  int out_, err_;  // read ends, or -1
  int timeout_;
  bool waited_ = false;
};

// A fresh directory, removed with everything in it at the end of the test.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of the regular files in the directory, sorted.
  std::vector<std::string> files() const;

  // Runs spectal with these arguments, in this directory.
  Result run(const std::vector<std::string>& args, const Options& opt = {}) const;
  // The same, without waiting for the end.
  std::unique_ptr<Started> start(const std::vector<std::string>& args,
                                 const Options& opt = {}) const;

 private:
  std::filesystem::path dir_;
};

// What the emulator or wrapper prints on standard error when the program
// ends by the signal `sig` (every run starts with RLIMIT_CORE 0).
std::string endnotice(int sig);

// The whole content of a file.
std::string readfile(const std::filesystem::path& path);

// Why a limit on the address space cannot be tried in this build, or
// nullptr: qemu and the address sanitizer need the address space for
// themselves, and so does the wrapper of a started program (valgrind).
const char* noaddresslimit(bool started);

// The banner as masked() shows it.
std::string bannertext();
// The error block for a reason.
std::string errorblock(const std::string& reason);

// Standard output with the variable banner line (the last-modified time)
// and the CPU seconds masked, so whole runs can be compared as text.
std::string masked(const std::string& out);

}  // namespace spectal::test
