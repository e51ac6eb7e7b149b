/*
 * Checks readatom against a table of arguments and the five-character window behind it. Each row
 * holds an argument, the reading it must give and, for a number, the value. The value starts at a
 * sentinel, so any reading other than number must leave it unchanged. A second test checks that
 * atomtext pads short arguments with blanks and cuts long ones.
 */
#include "atomnumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace spectal {
namespace {

using R = AtomReading;

// No row expects 4711 as a number, so a reading that writes the value when it must not is caught.
constexpr std::int32_t kUntouched = 4711;
// Written as a sum because the literal 2147483648 does not fit an int. This is the value that
// realnumber returns when a truncated real lies outside int32: "9e9" truncates to 9000000000 >
// 2147483647 and reads as kMin.
constexpr std::int32_t kMin = -2147483647 - 1;

struct Row {
  std::string_view argument;
  AtomReading outcome;
  std::int32_t value;  // expected on R::number; otherwise the value stays kUntouched
};

// Shows the outcome as a word in a failing expectation. A value outside the four enumerators gives
// "?".
const char* name(AtomReading r) {
  switch (r) {
    case R::number: return "number";
    case R::novalue: return "novalue";
    case R::failure: return "failure";
    case R::end: return "end";
  }
  return "?";
}

// clang-format off
const Row kRows[] = {
    // Plain whole numbers; what follows the item is ignored.
    {"2", R::number, 2}, {"02", R::number, 2}, {"007", R::number, 7}, {"+2", R::number, 2},
    {"2,9", R::number, 2}, {"2/9", R::number, 2}, {"2)9", R::number, 2}, {"2 9", R::number, 2},
    {"  3", R::number, 3}, {"\t3", R::number, 3},
    {"-2", R::number, -2}, {"0", R::number, 0},
    // Only the first 5 characters count.
    {"1234567", R::number, 12345}, {"12345.dat", R::number, 12345}, {"99999", R::number, 99999},
    {"     2", R::end, 0},
    // Reals, cut toward zero.
    {"2.9", R::number, 2}, {"2.", R::number, 2}, {"29e-1", R::number, 2},
    {"-2.5", R::number, -2}, {"-0.5", R::number, 0},
    {".5", R::number, 0}, {"0.5", R::number, 0}, {"1e-1", R::number, 0}, {"1.5-2", R::number, 0},
    {"1e2", R::number, 100}, {"1d2", R::number, 100}, {"1Q2", R::number, 100},
    {"1e+2", R::number, 100}, {"9.9e1", R::number, 99}, {"1e", R::number, 1},
    {"2e9", R::number, 2000000000}, {"-2e9", R::number, -2000000000},
    {"9e9", R::number, kMin}, {"-9e9", R::number, kMin},
    // Repeat forms.
    {"2*3", R::number, 3}, {"0*3", R::number, 3}, {"-2*3", R::number, 3},
    {"2*(3", R::number, 3}, {"2*-1", R::number, -1}, {"2*t", R::number, -1},
    {"2*", R::novalue, 0}, {"2* 3", R::novalue, 0}, {"2*\t3", R::novalue, 0},
    {"2*,", R::novalue, 0}, {"1234*", R::novalue, 0},
    {"2*\n", R::end, 0}, {"2*(", R::end, 0},  // the reading goes on after the '*'
    // Parenthesis.
    {"(2,3)", R::number, 2}, {"(2", R::number, 2}, {"( 2", R::number, 2},
    {"(,", R::novalue, 0}, {"(", R::end, 0}, {"(    ", R::end, 0}, {"( \n\t", R::end, 0},
    {")", R::failure, 0}, {"((2", R::failure, 0}, {"( )", R::failure, 0},
    {"(2*(3", R::failure, 0},  // one opening parenthesis per reading
    // Truth values.
    {"T", R::number, -1}, {"t", R::number, -1}, {"total", R::number, -1},
    {"TDOS", R::number, -1}, {".T", R::number, -1}, {".true", R::number, -1},
    {"(t", R::number, -1},
    {"F", R::number, 0}, {"f", R::number, 0}, {"fdos", R::number, 0}, {"FeDOS", R::number, 0},
    {".f", R::number, 0},
    // Null items.
    {",", R::novalue, 0}, {",3", R::novalue, 0}, {",,3", R::novalue, 0}, {"/", R::novalue, 0},
    {"/tmp/sum", R::novalue, 0},
    // Characters that no numeric item holds.
    {"a", R::failure, 0}, {"x1", R::failure, 0}, {"1x", R::failure, 0}, {"2a", R::failure, 0},
    {"e2", R::failure, 0}, {"d1", R::failure, 0}, {"2_0", R::failure, 0}, {"#2", R::failure, 0},
    {";2", R::failure, 0}, {"[2]", R::failure, 0}, {"2(", R::failure, 0},
    // Signs.
    {"+", R::failure, 0}, {"-", R::failure, 0}, {"--2", R::failure, 0}, {"+-2", R::failure, 0},
    {"2-", R::failure, 0}, {"1-2", R::failure, 0}, {"2+1", R::failure, 0},
    {"1.5-", R::failure, 0}, {"1e+", R::failure, 0},
    // Points and exponents.
    {".", R::failure, 0}, {"..", R::failure, 0}, {"1.2.3", R::failure, 0},
    {".e2", R::failure, 0}, {".-2", R::failure, 0}, {"1e2.5", R::failure, 0},
    {"1e2-1", R::failure, 0}, {"1e400", R::failure, 0},
    // Broken repeat forms.
    {"*3", R::failure, 0}, {"2**3", R::failure, 0}, {"1.5*3", R::failure, 0},
    // Infinity and NaN spellings.
    {"inf", R::failure, 0}, {"NaN", R::failure, 0}, {"N", R::failure, 0}, {"I", R::failure, 0},
    {"i1", R::failure, 0}, {"1N", R::failure, 0},
    // Quoted texts.
    {"'12'", R::failure, 0}, {"\"12\"", R::failure, 0}, {"''", R::failure, 0},
    {"'12", R::failure, 0},
    // Line feeds are passed over before an item but do not end one.
    {"\n2", R::number, 2}, {" \n 2", R::number, 2}, {"2\n", R::failure, 0},
    // Nothing to read.
    {"", R::end, 0}, {" ", R::end, 0}, {"     ", R::end, 0}, {"\t\n", R::end, 0},
};
// clang-format on

TEST(ReadAtom, Table) {
  // EXPECT rather than ASSERT, so one run reports every failing row, not just the first.
  for (const Row& row : kRows) {
    std::int32_t value = kUntouched;
    const AtomReading outcome = readatom(row.argument, value);
    const std::string shown = "argument \"" + std::string(row.argument) + "\"";
    EXPECT_EQ(name(outcome), std::string(name(row.outcome))) << shown;
    // For any reading but number, the row's value field is ignored. A "," row gives novalue, and
    // the value must still be 4711 although the row holds 0.
    EXPECT_EQ(value, row.outcome == R::number ? row.value : kUntouched) << shown;
  }
}

// The window is compared over all five characters (sizeof t.c), so the padding blanks count too.
TEST(AtomText, WindowOfFive) {
  const auto window = [](std::string_view argument) {
    const AtomText t = atomtext(argument);
    return std::string(t.c, sizeof t.c);
  };
  EXPECT_EQ(window(""), "     ");
  EXPECT_EQ(window("2"), "2    ");
  // Only "12345" of "12345.dat" is kept, which is why that row above reads 12345.
  EXPECT_EQ(window("12345.dat"), "12345");
}

}  // namespace
}  // namespace spectal
