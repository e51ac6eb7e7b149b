// Runs spectal in this process, inside a scratch directory: fast in every
// build, for the cases where no real process is needed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "outcome.h"
#include "program.h"

namespace spectal::test {

// The files a run left in `dir`, DOSCAR aside.
inline std::map<std::string, std::string> leftfiles(const Scratch& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.files()) {
    if (name != "DOSCAR") files[name] = dir.read(name);
  }
  return files;
}

// Runs spectal in this process, in `dir`, reading DOSCAR from `doscar`;
// `files` holds what the run left.
inline outcome::Run inprocess(const Scratch& dir, const std::vector<std::string>& args,
                              const std::string& doscar) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  outcome::Run r = outcome::inprocess(args, doscar);
  std::filesystem::current_path(back);
  r.files = leftfiles(dir);
  return r;
}

}  // namespace spectal::test
