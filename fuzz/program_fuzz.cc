// The whole program on a DOSCAR made of the input: byte 0 picks one of a few
// command lines (its low 7 bits) and whether both passes read DOSCAR from
// memory or from the file (its high bit); the rest is DOSCAR. Every run must
// end as tests/support/outcome.h says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scratch.h"

namespace {

const std::vector<std::vector<std::string>> kCommands = {
    {"-t"},
    {"-ft", "tdos"},
    {"-a"},
    {"-fa", "out"},
    {"-p", "1"},
    {"-pf", "2", "one"},
    {"-s1", "1", "2"},
    {"-fs1", "3", "1", "range"},
    {"-s2", "1", "2"},
    {"-s2f", "2", "1", "2", "list"},
    {"-p", "9999"},
    {"-s2", "1"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  spectal::fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string>& args = kCommands[(data[0] & 0x7f) % kCommands.size()];
  const bool fromfile = (data[0] & 0x80) != 0;
  const std::string_view doscar(reinterpret_cast<const char*>(data) + 1, size - 1);
  spectal::fuzz::check(spectal::fuzz::run(args, doscar, fromfile), doscar);
  return 0;
}
