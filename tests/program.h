// Runs the built spectal (under the emulator in the i386 build) in a
// scratch directory and collects what it printed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace spectal::test {

struct Result {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

struct Options {
  std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
  mode_t umask = 022;
  long long filesize_limit = -1;      // RLIMIT_FSIZE in bytes (SIGXFSZ ignored)
  long long addressspace_limit = -1;  // RLIMIT_AS in bytes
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

 private:
  std::filesystem::path dir_;
};

// The banner as masked() shows it.
std::string bannertext();
// The error block for a reason.
std::string errorblock(const std::string& reason);

// Standard output with the variable banner line (the last-modified time)
// and the CPU seconds masked, so whole runs can be compared as text.
std::string masked(const std::string& out);

}  // namespace spectal::test
