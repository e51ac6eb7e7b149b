// Reading of an atom-number argument from the command line.
//
// Only the first 5 characters of the argument are looked at (shorter ones
// are padded with blanks). The reading follows the list-directed rules of
// the program's forerunner: one item is taken and whatever follows it is
// ignored, so "2,9" is 2, "2.9" is 2, "T" is -1 and "," gives no value.
#pragma once

#include <cstdint>
#include <string_view>

namespace spectal {

enum class AtomReading {
  number,   // a number was read into `value`
  novalue,  // a null item (leading comma, slash, "2*"): `value` untouched
  failure,  // not an atom number: the caller refuses the command
  end,      // the text held nothing but blanks: the run ends (end of file)
};

// The 5-character window that the reading looks at.
struct AtomText {
  char c[5];
};
AtomText atomtext(std::string_view argument);

// Reads one atom number. On AtomReading::number stores it in `value`;
// otherwise leaves `value` as it was.
AtomReading readatom(std::string_view argument, std::int32_t& value);

}  // namespace spectal
