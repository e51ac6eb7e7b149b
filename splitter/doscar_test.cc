#include "doscar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "failure.h"
#include "property_count.h"

namespace spectal {
namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rows in the usual shape, read in place, give the very doubles that the
// general field reader gives; rows with a scale beyond 10^+-22 are left to
// it. Mantissas include the ends 0000, 0001 and 9999, and minus zeros.
TEST(Property, InPlaceRowsMatchTheFieldReader) {
  std::mt19937_64 rng(12345);
  std::string row;
  double fast[34];
  const int rows = std::max(20000, property_count() / 17);
  for (int trial = 0; trial < rows; ++trial) {
    const int n = 2 + trial % 32;  // values go two at a time: odd and even counts
    char buf[32];
    const long long whole = static_cast<long long>(rng() % (trial % 3 == 0 ? 10000000 : 100));
    std::snprintf(buf, sizeof buf, "%7lld.%03d", whole, static_cast<int>(rng() % 1000));
    row = buf;
    if (rng() % 2 && whole < 1000000) row[row.find_first_not_of(' ') - 1] = '-';
    bool exact = true;
    for (int j = 1; j <= n; ++j) {
      // Exponents mostly with exact scales (-18 to 26), a few beyond.
      const int e =
          trial % 50 == 0 ? static_cast<int>(rng() % 60) - 25 : static_cast<int>(rng() % 45) - 18;
      exact = exact && e >= -18 && e <= 26;
      static const int ends[] = {0, 1, 9999, 5000};
      const int m = rng() % 8 == 0 ? ends[rng() % 4] : static_cast<int>(rng() % 10000);
      std::snprintf(buf, sizeof buf, " %c0.%04dE%c%02d", rng() % 8 ? ' ' : '-', m,
                    e < 0 ? '-' : '+', e < 0 ? -e : e);
      row += buf;
    }
    row += '\n';
    ASSERT_EQ(readusualrow(row.data(), n, fast), exact) << row;
    if (!exact) continue;
    double v;
    ASSERT_TRUE(readreal_reference(std::string_view(row).substr(0, 11), 3, v));
    ASSERT_TRUE(same(fast[0], v)) << row.substr(0, 11);
    for (int j = 1; j <= n; ++j) {
      std::string_view f = std::string_view(row).substr(12 * j - 1, 12);
      ASSERT_TRUE(readreal_reference(f, 4, v));
      ASSERT_TRUE(same(fast[j], v)) << f;
    }
  }
}

// A usual row with any one byte changed is either turned down or read as
// the field reader reads it: the in-place check lets nothing else through.
TEST(DosRow, InPlaceReadingTakesOnlyWhatItReadsRight) {
  const std::string usual =
      "    -47.434  0.1234E+01 -0.5000E-02  0.9999E-11 -0.1000E+09  0.4321E-18\n";
  const int n = 5;
  double fast[n + 1];
  ASSERT_TRUE(readusualrow(usual.data(), n, fast));
  const char replacements[] = {'+', '-', ',', ' ', '/',  '0', '9', ':',
                               '.', 'E', 'D', 'e', '\t', 'x', '\0'};
  for (std::size_t at = 0; at + 1 < usual.size(); ++at) {
    for (char c : replacements) {
      std::string row = usual;
      row[at] = c;
      if (!readusualrow(row.data(), n, fast)) continue;
      for (int j = 0; j <= n; ++j) {
        const std::size_t start = j == 0 ? 0 : 12 * static_cast<std::size_t>(j) - 1;
        double v;
        ASSERT_TRUE(readreal_reference(std::string_view(row).substr(start, j == 0 ? 11 : 12),
                                       j == 0 ? 3 : 4, v))
            << row;
        ASSERT_TRUE(same(fast[j], v)) << row << " field " << j;
      }
    }
  }
}

// Anything else goes to the general reader, which still reads it right.
TEST(DosRow, OtherShapesAreReadFieldByField) {
  struct Case {
    const char* line;
    int n;
    double energy, value1, value2;
  };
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
