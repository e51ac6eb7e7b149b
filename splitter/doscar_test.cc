/*
 * Tests readrow on rows that the in-place reader turns down, and checks that a bad field's error
 * names its line and its columns.
 */
#include "doscar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "doubles.h"
#include "failure.h"

namespace spectal {
namespace {

// Rows not in the usual shape, which dosrow_test.cc covers, go to the
// general reader, which still reads them right.
TEST(DosRow, OtherShapesAreReadFieldByField) {
  struct Case {
    const char* line;
    int n;
    double energy, value1, value2;
  };
  // Only the first case passes readusualrow. The "\r" and long cases fail its check that the byte
  // after the fields is '\n', and the implied-decimals energy lacks the point that usualenergy
  // wants.
  const Case cases[] = {
      {"    -47.434  0.1234E+01  0.5000E-02", 2, -47.434, 1.234, 0.005},  // usual
      {"    -47.434  0.1234E+01  0.5000E-02\r", 2, -47.434, 1.234, 0.005},
      {"    -47.434  0.1234E+01", 2, -47.434, 1.234, 0},                       // short
      {"    -47.434  0.1234E+01  0.5000E-02  9.9", 2, -47.434, 1.234, 0.005},  // long
      {"  -47.43400  1.2340E+00  5.0000e-03", 2, -47.434, 1.234, 0.005},
      {"    -47.434  0.1000-100  0.1000+101", 2, -47.434, 1e-101, 1e100},
      {"    -47.434  0.1000E-30  0.1000E+30", 2, -47.434, 1e-31, 1e29},  // big scales
      {"    47.434,1.5,2.5", 2, 47.434, 1.5, 2.5},                       // commas
      {"     47.434,1.5,2.5", 2, 47.434, 0, 1.5},
      {"      47434  0.1234E+01      12345", 2, 47.434, 1.234, 1.2345},  // implied decimals
  };
  for (const Case& c : cases) {
    // Each case becomes exactly one line, so any "\r" stays inside it.
    std::string text = std::string(c.line) + "\n";
    LineReader in(text, "DOSCAR");
    double out[3];
    readrow(in, c.n, out);
    EXPECT_TRUE(same(out[0], c.energy)) << c.line;
    EXPECT_TRUE(same(out[1], c.value1)) << c.line;
    EXPECT_TRUE(same(out[2], c.value2)) << c.line;
    EXPECT_EQ(in.lineno(), 1);
    EXPECT_THROW(in.next(), Failure);  // exactly one line was taken
  }
}

TEST(DosRow, NotANumberNamesTheColumns) {
  std::string text = "first\n    -47.434  0.1234E+01  0.5x00E-02\n";
  LineReader in(text, "DOSCAR");
  in.skip();
  double out[3];
  try {
    readrow(in, 2, out);
    FAIL();
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "DOSCAR, line 2, columns 24-35: not a number: \"  0.5x00E-02\"");
  }
}

}  // namespace
}  // namespace spectal
