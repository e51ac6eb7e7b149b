// The whole program on a fixed DOSCAR of three atoms, read from the file
// DOSCAR (so that an output name can lead to it), with a command line made
// of the input: arguments separated by NUL bytes, the first of them the
// mode. Output names are kept to plain names in the scratch directory (a
// slash becomes an underscore). Every run must end as tests/support/outcome.h says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scratch.h"

namespace {

// Three atoms, three grid points, two total and three projected values.
std::string doscar() {
  std::string s = "   3   3   1   0\n x\n x\n  CAR\nthree\n";
  const std::string line6 =
      "     10.50000000    -12.25000000    3      1.25000000      1.00000000\n";
  s += line6;
  for (int k = 1; k <= 3; ++k) s += "     -4.000  0.1211E+01  0.2221E+02\n";
  for (int a = 1; a <= 3; ++a) {
    s += line6;
    for (int k = 1; k <= 3; ++k) s += "     -4.000  0.1211E+01  0.2221E+02 -0.3231E-03\n";
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  spectal::fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kDoscar = doscar();
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 120; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0') {
      args.emplace_back();
    } else {
      args.back() += c == '/' ? '_' : c;
    }
  }
  // "." and ".." name directories, and "~_" is no home directory: plain
  // names only, so that every file lands in the scratch directory.
  for (std::string& a : args) {
    if (a == "." || a == "..") a = "_";
  }
  if (args.size() == 1 && args[0].empty()) args.clear();  // no argument at all
  spectal::fuzz::check(spectal::fuzz::run(args, kDoscar, true), kDoscar);
  return 0;
}
