#include "readheader.h"

#include <gtest/gtest.h>

#include <string>

#include "dosformat.h"

namespace spectal {
namespace {

// What counts as a value in E form, and the edge of the count window.
TEST(CountColumns, LettersAndLetterlessExponents) {
  const std::string edge(kCountWindow - kValueWidth, ' ');  // a last field ends the window
  struct Case {
    std::string row;
    std::int32_t count;
  };
  const Case cases[] = {
      {"     -4.000  0.1234E+01 -0.5000E-02", 2},
      {"     -4.000  0.1914-173  0.2000E+01", 2},
      {"     -4.000 -0.1914-173 -0.1000+101", 2},
      {"  0.123E-100", 1},  // the sign after E is no second exponent
      {"       -1234", 0},  // nor a sign after a blank
      {"-1234", 0},         // nor one with nothing before it
      {"  0.1914-17", 0},   // two digits
      {"  0.1914-1x3", 0},
      {edge + "  0.1914-173", 1},
      {edge + "   0.1914-173", 0},  // its last digit past the window
      {std::string(kCountWindow - 1, ' ') + "EE", 1},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(countcolumns(c.row), c.count) << '"' << c.row << '"';
}

}  // namespace
}  // namespace spectal
