#include "dosrow.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "doubles.h"
#include "fields.h"
#include "property_count.h"

namespace spectal {
namespace {

// ------------------------------------------------------------ writer

// The DOS-row writers against the general route: values as DOSCAR holds
// them (four digits, shifted energies), and the hard cases of the field
// writers' properties.
TEST(Property, DosRowWritersMatchReference) {
  Doubles gen;
  int n = property_count();
  char got[16], want[16];
  double row[16];
  int filled = 0;
  for (int i = 0; i < n; ++i) {
    double v = 0;
    int e = static_cast<int>(gen.next() % 60) - 30;
    switch (i % 9) {
      case 0: v = gen.any(); break;
      case 1: v = gen.spread(-30, 30); break;
      case 2: v = gen.near_tie(10000, 4 - e); break;
      case 3: v = gen.nudge(std::pow(10.0, e) * (1 - 0.00005 * (gen.next() & 1))); break;
      case 4: {  // a field of DOSCAR read back
        double m = static_cast<double>(gen.next() % 10000);
        int k = e - 4;
        v = k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
        break;
      }
      case 5:  // an energy of 3 decimals minus a Fermi level of 4
        v = static_cast<double>(static_cast<int>(gen.next() % 200000) - 100000) / 1000 -
            static_cast<double>(gen.next() % 100000) / 10000;
        break;
      case 6: v = gen.near_tie(std::uint64_t{1} << (gen.next() % 34), 3); break;
      case 7: v = gen.spread(-330, 310); break;
      case 8:  // next to the binary exponents where the fast route ends
        v = gen.nudge(
            std::ldexp(gen.next() & 1 ? 1.0 : -1.0, static_cast<int>(gen.next() % 80) - 66));
        break;
    }
    putdosvalue(got, v);
    putexp_reference(want, v, 12, 4);
    ASSERT_EQ(std::string(got, 12), std::string(want, 12)) << std::hexfloat << v;
    putdosenergy(got, v);
    putfixed_reference(want, v, 11, 3);
    ASSERT_EQ(std::string(got, 11), std::string(want, 11)) << std::hexfloat << v;

    // Whole rows, whose values go two at a time: the same cases, mixed
    // with zeros, in rows of 1 to 9 values, so that each case meets every
    // kind of neighbour and the odd value at the end.
    row[filled++] = i % 3 == 0 ? 0.0 : v;
    if (filled >= 2 + static_cast<int>(i / 10 % 9)) {
      const int values = filled - 1;
      char line[16 * 12];
      std::memset(line, '#', sizeof line);
      char* end = putdosrow(line, row, values, 0.25);
      ASSERT_EQ(std::string(end + kDosRowSlack, line + sizeof line),
                std::string(static_cast<std::size_t>(line + sizeof line - end) - kDosRowSlack, '#'))
          << "wrote past its room";
      std::string expect(want, putfixed_reference(want, row[0] - 0.25, 11, 3));
      for (int j = 1; j <= values; ++j) expect.append(want, putexp_reference(want, row[j], 12, 4));
      expect += '\n';
      ASSERT_EQ(std::string(line, end), expect) << std::hexfloat << row[1] << " " << row[2];
      filled = 0;
    }
  }
}

// ------------------------------------------------------------ reader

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

// The reader takes the fields and the line feed after them, and nothing
// past it: each row ends right before a page that cannot be read.
TEST(DosRow, InPlaceReadingStopsAtTheLineFeed) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const guard = static_cast<char*>(map) + page;
  ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
  for (int n = 2; n <= 99; ++n) {
    std::string row = "    -47.434";
    for (int j = 1; j <= n; ++j) row += j % 2 ? "  0.1234E+01" : " -0.5000E-02";
    row += '\n';
    char* const at = guard - row.size();
    std::memcpy(at, row.data(), row.size());
    double out[100];
    ASSERT_TRUE(readusualrow(at, n, out)) << n;
    EXPECT_TRUE(same(out[0], -47.434)) << n;
    EXPECT_TRUE(same(out[n], n % 2 ? 1.234 : -0.005)) << n;
    at[row.size() - 1] = ' ';  // no line feed: turned down, still within the row
    EXPECT_FALSE(readusualrow(at, n, out)) << n;
  }
  munmap(map, 2 * page);
}

}  // namespace
}  // namespace spectal
