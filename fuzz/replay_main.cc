// A main for a fuzz target without libFuzzer: runs LLVMFuzzerTestOneInput
// once on every input named on the command line, a file itself or every
// regular file under a directory, in name order. CTest replays the seed
// corpus so in every build. A broken rule aborts; the status is 0 when all
// inputs ran, 1 when a path is missing, unreadable or holds no input.
// LLVMFuzzerInitialize, where a target has one, is not called: it only
// adjusts libFuzzer's own flags.
//
//   replay_<target> PATH...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs a path names, absolute: the targets that run the program
// change the current directory during each input.
std::vector<fs::path> inputs(const std::string& given) {
  const fs::path path = fs::absolute(given);
  if (fs::is_regular_file(path)) return {path};
  if (!fs::is_directory(path)) throw std::runtime_error(given + ": no such file or directory");
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(path)) {
    if (e.is_regular_file()) found.push_back(e.path());
  }
  // An empty corpus would pass without testing anything.
  if (found.empty()) throw std::runtime_error(given + ": no inputs");
  std::sort(found.begin(), found.end());
  return found;
}

// One input, in a buffer of exactly its size, as libFuzzer hands it over:
// a read past its end is then the sanitizers' to see.
void replay(const fs::path& file) {
  const std::size_t size = static_cast<std::size_t>(fs::file_size(file));
  const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) {
    throw std::runtime_error(file.string() + ": cannot read");
  }
  LLVMFuzzerTestOneInput(data.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
    return 2;
  }
  try {
    std::vector<fs::path> all;
    for (int i = 1; i < argc; ++i) {
      std::vector<fs::path> more = inputs(argv[i]);
      all.insert(all.end(), more.begin(), more.end());
    }
    for (const fs::path& file : all) {
      // Named first, so that the input which aborts is the last one named.
      std::fprintf(stderr, "replay: %s\n", file.c_str());
      replay(file);
    }
    std::fprintf(stderr, "replay: %zu inputs, all passed\n", all.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "replay: %s\n", e.what());
    return 1;
  }
  return 0;
}
