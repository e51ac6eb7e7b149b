// The reading of an atom-number argument on any text. Checked besides the
// sanitizers' own findings:
//  - only the first 5 characters count, and a shorter text reads as if
//    blanks filled it to 5;
//  - a value is stored only when the reading gives a number;
//  - a window of blanks, tabs and line feeds is the end of the input;
//  - a window that is an optional sign and digits, between blanks, is that
//    number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "atomnumber.h"
#include "broken.h"

namespace {

using spectal::AtomReading;

constexpr std::int32_t kUntouched = 123456789;

AtomReading reading(std::string_view arg, std::int32_t& v) {
  v = kUntouched;
  const AtomReading r = spectal::readatom(arg, v);
  switch (r) {
    case AtomReading::number: break;
    case AtomReading::novalue:
    case AtomReading::failure:
    case AtomReading::end:
      if (v != kUntouched) broken("a value stored without a number", arg);
      break;
    default: broken("an outcome out of range", arg);
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string arg(reinterpret_cast<const char*>(data), size);
  std::int32_t v;
  const AtomReading r = reading(arg, v);

  std::string window = arg.substr(0, 5);
  window.resize(5, ' ');
  std::int32_t w;
  if (reading(window, w) != r || (r == AtomReading::number && w != v)) {
    broken("the reading depends on more than the 5-character window", arg);
  }

  if (window.find_first_not_of(" \t\n") == std::string::npos && r != AtomReading::end) {
    broken("a window of separators is not the end of the input", arg);
  }

  const std::size_t first = window.find_first_not_of(' ');
  if (first != std::string::npos) {
    const std::size_t last = window.find_last_not_of(' ');
    const std::string item = window.substr(first, last + 1 - first);
    const std::size_t digits = item[0] == '+' || item[0] == '-' ? 1 : 0;
    if (item.size() > digits && item.find_first_not_of("0123456789", digits) == std::string::npos) {
      const long want = std::strtol(item.c_str(), nullptr, 10);
      if (r != AtomReading::number || v != want)
        broken("a plain integer is not read as itself", arg);
    }
  }
  return 0;
}
