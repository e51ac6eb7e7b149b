// The fuzz targets that run the whole program: a scratch directory that the
// process enters once and leaves (removed) at exit or on a broken rule, the
// run itself with its console captured, and the files it left, collected
// and removed.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// Leaves the scratch directory and removes it, with whatever is in it.
inline void leave() {
  sweep();
  if (chdir("/") == 0) rmdir(scratchdir().c_str());
}

// Creates the scratch directory and makes it the current one, once.
inline void enter() {
  static const bool done = [] {
    char tmpl[] = "/tmp/spectal-fuzz-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    scratchdir() = tmpl;
    std::atexit(leave);
    return true;
  }();
  (void)done;
}

// Runs spectal with `args` on these DOSCAR bytes in the scratch directory,
// from memory or through the file DOSCAR; what it printed, its status and
// the files it left (now removed).
inline outcome::Run run(const std::vector<std::string>& args, std::string_view doscar,
                        bool fromfile = false) {
  enter();
  outcome::Run r = outcome::inprocess(args, doscar, fromfile);
  r.files = sweep();  // with the DOSCAR read from the file, which must be as written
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
