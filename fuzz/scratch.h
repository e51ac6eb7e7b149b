// The fuzz targets that run the whole program: a scratch directory that
// each run enters and leaves again for the starting directory (removed at
// exit or on a broken rule), the run itself with its console captured, and
// the files it left, collected and removed. libFuzzer's relative paths
// lead from the starting directory: its corpus between runs, its
// artifacts, written during a run too, once initialize() has made them
// absolute.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "spectal.h"

namespace spectal::fuzz {

inline std::string& scratchdir() {
  static std::string dir;
  return dir;
}

// Where the process started, and where every run comes back to.
inline const std::string& startdir() {
  static const std::string dir = std::filesystem::current_path().string();
  return dir;
}

// Removes every entry of the current directory; returns the regular files
// with their contents. Anything else (a directory) is reported by name with
// an empty content and a trailing slash.
inline std::map<std::string, std::string> sweep() {
  std::map<std::string, std::string> files;
  DIR* d = opendir(".");
  if (!d) std::abort();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      files[name + "/"] = "";
      rmdir(name.c_str());
      continue;
    }
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    files[name] = s.str();
    unlink(name.c_str());
  }
  closedir(d);
  return files;
}

// Back to the starting directory.
inline void back() {
  if (chdir(startdir().c_str()) != 0) std::abort();
}

// Removes the scratch directory, with whatever is in it.
inline void leave() {
  if (scratchdir().empty()) return;
  if (chdir(scratchdir().c_str()) == 0) sweep();  // never the starting directory
  back();
  rmdir(scratchdir().c_str());
}

// Makes the scratch directory the current one; creates it the first time.
inline void enter() {
  if (scratchdir().empty()) {
    startdir();  // before the first change of directory
    char tmpl[] = "/tmp/spectal-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    scratchdir() = tmpl;
    std::atexit(leave);
  }
  if (chdir(scratchdir().c_str()) != 0) std::abort();
}

// For LLVMFuzzerInitialize, before libFuzzer reads its flags: a crash or a
// timeout is written while a run is in the scratch directory, so the
// artifact paths (-artifact_prefix, -exact_artifact_path, and the default
// prefix, the current directory) are made absolute, from the starting
// directory.
inline void initialize(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  const std::string prefix = "-artifact_prefix=", exact = "-exact_artifact_path=";
  bool prefixed = false;
  words.assign(*argv, *argv + *argc);
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string& w = words[i];
    if (w == "-ignore_remaining_args=1") break;  // the rest is not libFuzzer's
    const bool isprefix = w.starts_with(prefix);
    const std::size_t at = isprefix ? prefix.size() : w.starts_with(exact) ? exact.size() : 0;
    if (at == 0) continue;
    prefixed |= isprefix;
    // An empty prefix is the current directory, an empty exact path none.
    if (w.size() > at ? w[at] != '/' : isprefix) w.insert(at, startdir() + "/");
  }
  if (!prefixed) words.insert(words.begin() + 1, prefix + startdir() + "/");
  pointers.assign(1, (*argv)[0]);  // libFuzzer checks that argv[0] is unchanged
  for (std::size_t i = 1; i < words.size(); ++i) pointers.push_back(words[i].data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// Runs spectal with `args` on these DOSCAR bytes in the scratch directory,
// from memory or through the file DOSCAR; what it printed, its status and
// the files it left (now removed).
inline outcome::Run run(const std::vector<std::string>& args, std::string_view doscar,
                        bool fromfile = false) {
  enter();
  outcome::Run r = outcome::inprocess(args, doscar, fromfile);
  r.files = sweep();  // with the DOSCAR read from the file, which must be as written
  back();
  return r;
}

// Stops the fuzzer with the broken rule and what led to it.
inline void check(const outcome::Run& r, std::string_view doscar) {
  std::string why = outcome::violation(r, doscar);
  if (why.empty()) return;
  std::fprintf(stderr, "rule broken:\n%s", why.c_str());
  std::fprintf(stderr, "arguments:");
  for (const std::string& a : r.args) std::fprintf(stderr, " '%s'", a.c_str());
  std::fprintf(stderr, "\nstatus %d\nstdout:\n%s\nstderr:\n%s\n", r.status, r.out.c_str(),
               r.err.c_str());
  leave();  // abort skips the exit handlers
  std::abort();
}

}  // namespace spectal::fuzz
