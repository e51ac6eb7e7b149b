// Fixed-width number and text fields, as they stand in DOSCAR, in the DOS
// tables and on the console.
//
// Writers put exactly the field's characters at `out` and return the end.
// They never fail: a value that does not fit shows as asterisks. Rounding is
// to nearest from the exact value of the stored double, ties to even.
//
// Readers take the field's characters as FieldCursor delivers them (a field
// cut short by the end of the line is simply shorter: missing positions are
// blanks) and report a conversion failure by returning false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spectal {

// Fixed field: w characters, d decimals ("    -47.434" for w = 11, d = 3).
// NaN, Inf/Infinity right-justified; "0" before the point dropped when that
// makes it fit; otherwise w asterisks. No sign on a value that rounds to 0.
char* putfixed(char* out, double v, int w, int d);

// Exponent field: w characters, d mantissa digits ("  0.1234E+01" for
// w = 12, d = 4). Exponents of 100 to 999 in magnitude drop the letter
// ("0.1000-100"). NaN and Infinity are left-aligned after one blank.
char* putexp(char* out, double v, int w, int d);

// The same fields by the general route alone: exact decimal digits from
// std::to_chars. putfixed and putexp take a shortcut when its result is
// provably the same; these are the yardstick for tests and benchmarks.
char* putfixed_reference(char* out, double v, int w, int d);
char* putexp_reference(char* out, double v, int w, int d);

// Integer field: w characters, right-justified, at least m digits (m = 0:
// at least one). Asterisks when sign and digits need more than w places.
char* putint(char* out, std::int32_t v, int w, int m = 0);

// Integer in minimal width: sign and digits only. At most 11 characters.
char* putintmin(char* out, std::int32_t v);

// Text field: the first w characters of s, or s right-justified after
// blanks when it is shorter.
char* puttext(char* out, std::string_view s, int w);

// Reads a fixed or exponent field with d implied decimals. Blanks anywhere
// are ignored, as are tabs before the first other character; an empty field
// reads as zero. Accepts an optional sign, digits with at most one point,
// and an exponent (E, D or Q in either case, or a bare sign) with optional
// sign and digits; NaN, Inf and Infinity in any case. Without a point the
// last d digits are decimals. The result is the nearest double; a magnitude
// above the largest double fails, one below the smallest reads as zero.
bool readreal(std::string_view field, int d, double& v);

// readreal by the general route alone (std::from_chars); readreal takes a
// shortcut for the common shapes and hands everything else to this.
bool readreal_reference(std::string_view field, int d, double& v);

// Reads an integer field: blanks anywhere ignored, optional sign, digits;
// blank or sign alone is 0. Anything else, or a value outside the 32-bit
// range, fails.
bool readint(std::string_view field, std::int32_t& v);

// Walks the fields of one line from column 1. The line excludes its line
// feed (and the carriage return before it).
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : line_(line) {}

  // Next numeric field of width w. A comma inside it ends the field right
  // before the comma; the comma is consumed and the next field begins after
  // it. Positions past the end of the line are blanks, so the view returned
  // may be shorter than w (or empty).
  std::string_view numeric(int w);

  // Next text field of width w: commas are taken as they stand. May be
  // shorter than w when the line ends inside it.
  std::string_view text(int w);

  // Column of the next field, counted from 1.
  std::size_t column() const { return pos_ + 1; }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// A text of fixed width without the blanks that pad it on the right.
constexpr std::string_view trimblanks(std::string_view s) {
  return s.substr(0, s.find_last_not_of(' ') + 1);  // npos + 1 is 0: all blanks give ""
}

// Reads a text field into a text of L characters: the last L characters of
// a field of width w >= L, else the field's w characters followed by blanks.
// `field` is what FieldCursor::text(w) gave; positions past it are blanks.
void readtext(std::string_view field, int w, char* dst, int L);

}  // namespace spectal
