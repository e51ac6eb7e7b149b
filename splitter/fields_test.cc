/*
 * Tests the fixed-width writers and readers of fields.h against tables of exact expected text and
 * against each other. Every writer call goes through field(), which puts the output between guard
 * bytes and checks that exactly w characters were written and their end returned. Where a shortcut
 * and a general route both exist, each case runs through both, and the readers' results are
 * compared by bit pattern so that the sign of zero and the last bit count. FieldCursor tests
 * follow the cursor's column through commas and short lines. The property tests take values from
 * Doubles for property_count() rounds and require the shortcut and the general route (or
 * from_chars) to agree exactly.
 */
#include "fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "doubles.h"
#include "property_count.h"

namespace spectal {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
// The smallest positive subnormal: in a fixed field it shows as zeros, and in an exponent field as
// 0.4941-323.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// Each writer must write exactly w characters and return their end; the
// guard characters around the field catch any write outside it.
template <typename Put>
std::string field(int w, Put put) {
  // w + 2 bytes: one '#' guard before the field and one after it, so a writer that writes w + 1
  // characters, or starts one early, overwrites a guard.
  std::string buf(static_cast<std::size_t>(w) + 2, '#');
  char* end = put(buf.data() + 1);
  EXPECT_EQ(end, buf.data() + 1 + w) << "returned end";
  EXPECT_EQ(buf.front(), '#');
  EXPECT_EQ(buf.back(), '#');
  // Only the w field characters are returned, so each expected string in the tables has exactly w
  // characters.
  return buf.substr(1, static_cast<std::size_t>(w));
}

// fixed and fixed_ref pass the same arguments to putfixed and putfixed_reference, so one table
// checks both routes.
std::string fixed(double v, int w, int d) {
  return field(w, [&](char* o) { return putfixed(o, v, w, d); });
}
std::string fixed_ref(double v, int w, int d) {
  return field(w, [&](char* o) { return putfixed_reference(o, v, w, d); });
}
std::string exp(double v, int w, int d) {
  return field(w, [&](char* o) { return putexp(o, v, w, d); });
}
std::string exp_ref(double v, int w, int d) {
  return field(w, [&](char* o) { return putexp_reference(o, v, w, d); });
}

// EXPECT_EQ on doubles counts -0.0 and 0.0 as equal; comparing raw bits makes the sign of zero and
// every last bit matter.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// ------------------------------------------------------------ fixed field

struct FixedCase {
  double v;
  int w, d;
  const char* want;
};

TEST(PutFixed, Values) {
  // Worked layouts: 0.5 in 4.3 needs 0 + 1 + 1 + 3 = 5 places, one too many, but the integer part
  // is zero, so fixed_layout drops the "0" and gives ".500". 999999.9995 rounds to 1000000.000,
  // exactly 11 places; with a minus sign it needs 12, hence asterisks.
  const FixedCase cases[] = {
      {-47.434, 11, 3, "    -47.434"},
      {0.0, 11, 3, "      0.000"},
      {-0.0, 11, 3, "      0.000"},
      {-0.0004, 11, 3, "      0.000"},
      {-0.0005, 11, 3, "     -0.001"},  // the double lies just above 0.0005
      {0.0625, 11, 3, "      0.062"},   // exact ties go to even
      {0.1875, 11, 3, "      0.188"},
      {2.5, 8, 0, "      2."},
      {3.5, 8, 0, "      4."},
      {-0.5, 8, 0, "      0."},
      {-0.75, 8, 0, "     -1."},
      {999999.9995, 11, 3, "1000000.000"},
      {-999999.9995, 11, 3, "***********"},
      {9999999.999, 11, 3, "9999999.999"},
      {-999999.999, 11, 3, "-999999.999"},
      {1234.5678, 8, 3, "1234.568"},
      {12345.678, 8, 3, "********"},
      {-1234.5678, 8, 3, "********"},
      {9999.999, 8, 3, "9999.999"},
      {9999.9996, 8, 3, "********"},  // carries into a fifth digit
      {-999.999, 8, 3, "-999.999"},
      {0.004, 8, 3, "   0.004"},
      {5.4795, 8, 3, "   5.479"},  // the double lies just below 5.4795
      {0.5, 4, 3, ".500"},
      {-0.5, 5, 3, "-.500"},
      {-0.5, 4, 3, "****"},
      {0.9996, 4, 3, "****"},  // rounds to 1.000: no "0" to drop
      {-0.0004, 4, 3, ".000"},
      {0.5, 3, 3, "***"},
      {1.0, 0, 3, ""},
      {12.0, 3, 0, "12."},
      {123.0, 3, 0, "***"},
      {1e300, 11, 3, "***********"},
      {kMax, 11, 3, "***********"},
      {kTiny, 11, 3, "      0.000"},
      {-kTiny, 11, 3, "      0.000"},
      {2147483.6475, 12, 3, " 2147483.647"},  // around 2^31 after scaling
      {4294967.296, 12, 3, " 4294967.296"},
      {1e15 + 0.5, 20, 1, "  1000000000000000.5"},
      {0.1, 25, 20, "   0.10000000000000000555"},  // exact digits of the double
      {1.0, 30, 25, "   1.0000000000000000000000000"},
  };
  // Decimals up to 9 take putfixed's shortcut table; the cases with 20 and 25 decimals go to the
  // general route on both lines.
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
    EXPECT_EQ(fixed_ref(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
  }
}

TEST(PutFixed, NotANumberAndInfinity) {
  // The sign of a NaN is not shown. Infinity needs 8 places and falls back to right-justified
  // "Inf" from 3; with a sign, 9 and 4.
  const FixedCase cases[] = {
      {kNaN, 11, 3, "        NaN"}, {-kNaN, 11, 3, "        NaN"}, {kNaN, 3, 0, "NaN"},
      {kNaN, 2, 0, "**"},           {kInf, 8, 3, "Infinity"},      {kInf, 11, 3, "   Infinity"},
      {kInf, 7, 3, "    Inf"},      {kInf, 3, 3, "Inf"},           {kInf, 2, 0, "**"},
      {-kInf, 8, 3, "    -Inf"},    {-kInf, 9, 3, "-Infinity"},    {-kInf, 11, 3, "  -Infinity"},
      {-kInf, 4, 3, "-Inf"},        {-kInf, 3, 0, "***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
  }
}

// ------------------------------------------------------------ exponent field

TEST(PutExp, Values) {
  // An exponent field needs sign + d + 6 places: 1.0 in 12.4 takes 10, so two blanks; in 9.4 the
  // "0" is dropped, and -1.0 in 9.4 still needs 10, so asterisks. 9.9996e98 rounds its four digits
  // up to 10000, which carries into exponent 100 and drops the letter.
  const FixedCase cases[] = {
      {1.0, 12, 4, "  0.1000E+01"},
      {-1.0, 12, 4, " -0.1000E+01"},
      {0.0, 12, 4, "  0.0000E+00"},
      {-0.0, 12, 4, "  0.0000E+00"},
      {1e-100, 12, 4, "  0.1000E-99"},
      {1e-101, 12, 4, "  0.1000-100"},
      {-1e-101, 12, 4, " -0.1000-100"},
      {1e99, 12, 4, "  0.1000+100"},
      {9.9994e98, 12, 4, "  0.9999E+99"},
      {9.9996e98, 12, 4, "  0.1000+100"},  // carry into a three-digit exponent
      {1.5e300, 12, 4, "  0.1500+301"},
      {kMax, 12, 4, "  0.1798+309"},
      {kTiny, 12, 4, "  0.4941-323"},
      {0.99995, 12, 4, "  0.1000E+01"},  // the double lies above 0.99995
      {1234.5, 12, 4, "  0.1234E+04"},
      {1235.5, 12, 4, "  0.1236E+04"},
      {12345.0, 12, 4, "  0.1234E+05"},
      {12355.0, 12, 4, "  0.1236E+05"},
      {0.1234, 12, 4, "  0.1234E+00"},
      {0.09999, 12, 4, "  0.9999E-01"},
      {-5.432e-4, 12, 4, " -0.5432E-03"},
      {1.0, 10, 4, "0.1000E+01"},
      {1.0, 9, 4, ".1000E+01"},
      {-1.0, 10, 4, "-.1000E+01"},
      {-1.0, 9, 4, "*********"},
      {0.0, 9, 4, ".0000E+00"},
      {1.0, 8, 4, "********"},
      {1.0, 12, 0, "************"},
      {2.5, 7, 1, "0.2E+01"},
      {3.5, 7, 1, "0.4E+01"},
      {0.1, 25, 18, " 0.100000000000000006E+00"},
      {1.0 / 3, 16, 9, " 0.333333333E+00"},
      {1.0 / 3, 16, 10, "0.3333333333E+00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exp(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
    EXPECT_EQ(exp_ref(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
  }
}

TEST(PutExp, NotANumberAndInfinity) {
  // NaN and Infinity are left-aligned after one blank and padded on the right; " -Infinity" takes
  // exactly 10 places, so width 9 gives asterisks.
  const FixedCase cases[] = {
      {kNaN, 12, 4, " NaN        "},  {-kNaN, 12, 4, " NaN        "}, {kInf, 12, 4, " Infinity   "},
      {-kInf, 12, 4, " -Infinity  "}, {-kInf, 10, 4, " -Infinity"},   {kInf, 9, 4, " Infinity"},
      {-kInf, 9, 4, "*********"},     {kNaN, 4, 4, " NaN"},           {kNaN, 3, 4, "***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exp(c.v, c.w, c.d), c.want) << c.v << " in " << c.w << "." << c.d;
  }
}

// ------------------------------------------------------------ integer and text

TEST(PutInt, Values) {
  struct Case {
    std::int32_t v;
    int w, m;
    const char* want;
  };
  // putint needs max(digits, m) digits plus the sign within w: -1 with m = 3 needs 4 places in 3,
  // and m = 8 can never fit in 6.
  const Case cases[] = {
      {7, 4, 0, "   7"},
      {-123, 4, 0, "-123"},
      {12345, 4, 0, "****"},
      {-1234, 4, 0, "****"},
      {0, 4, 0, "   0"},
      {5, 3, 3, "005"},
      {999, 3, 3, "999"},
      {1000, 3, 3, "***"},
      {-1, 3, 3, "***"},
      {-7, 5, 3, " -007"},
      {0, 3, 3, "000"},
      {42, 1, 0, "*"},
      {INT32_MAX, 10, 0, "2147483647"},
      {INT32_MIN, 11, 0, "-2147483648"},
      {INT32_MIN, 10, 0, "**********"},
      {12, 6, 8, "******"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field(c.w, [&](char* o) { return putint(o, c.v, c.w, c.m); }), c.want) << c.v;
  }
}

TEST(PutIntMin, Values) {
  // The magnitude of INT32_MIN is formed in unsigned arithmetic, so 2147483648 is printed without
  // overflow.
  const std::pair<std::int32_t, const char*> cases[] = {
      {4, "4"},
      {32, "32"},
      {0, "0"},
      {-5, "-5"},
      {1000000000, "1000000000"},
      {999999999, "999999999"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [v, want] : cases) {
    // A sign and at most 10 digits make 11 characters; the twelfth byte is spare.
    char buf[12];
    char* end = putintmin(buf, v);
    EXPECT_EQ(std::string(buf, end), want);
  }
}

TEST(PutText, Values) {
  // "Number of grid points: " has 23 characters; with w = 22 only the first 22 are kept, losing
  // the trailing blank.
  EXPECT_EQ(field(14, [](char* o) { return puttext(o, "CPU time (s): ", 14); }), "CPU time (s): ");
  EXPECT_EQ(field(22, [](char* o) { return puttext(o, "Number of grid points: ", 22); }),
            "Number of grid points:");
  EXPECT_EQ(field(6, [](char* o) { return puttext(o, "abc", 6); }), "   abc");
  EXPECT_EQ(field(3, [](char* o) { return puttext(o, "", 3); }), "   ");
  // A default string_view has size 0, so right() copies nothing and copy() returns before any
  // memcpy.
  EXPECT_EQ(field(3, [](char* o) { return puttext(o, std::string_view(), 3); }), "   ");
  EXPECT_EQ(field(0, [](char* o) { return puttext(o, "abc", 0); }), "");
}

// ------------------------------------------------------------ reading reals

struct RealCase {
  const char* text;
  int d;
  double want;
};

TEST(ReadReal, Values) {
  // Without a point the last d digits are decimals: "12345" with d = 3 is 12.345, and "12345E2" is
  // 100 times that. "9007199254740993" exceeds 2^53, so the shortcut hands it on and the general
  // route rounds the tie to even. "1.e23" needs 10^23, beyond the exact powers, and also takes the
  // general route.
  const RealCase cases[] = {
      {"     -12.345", 3, -12.345},
      {"  1.2345E+01", 3, 12.345},
      {"  0.1234E+01", 4, 1.234},
      {"-0.5432E-03", 4, -0.5432e-3},
      {"    -47.434", 3, -47.434},
      {"  0.00000000", 8, 0.0},
      {"0.1234-100", 4, 1.234e-101},
      {"0.1234+100", 4, 1.234e99},
      {"1 2.5", 3, 12.5},
      {" - 3 . 0 2 5 2 E + 0 1 ", 3, -30.252},
      {"  -3.0252", 3, -3.0252},
      {"", 3, 0.0},
      {"            ", 3, 0.0},
      {"12345", 3, 12.345},
      {"-12345", 3, -12.345},
      {"12345E2", 3, 1234.5},
      {"12345.", 3, 12345.0},
      {"00012", 3, 0.012},
      {"12", 0, 12.0},
      {"1.5E", 3, 1.5},
      {"1.5e+", 3, 1.5},
      {"1.5-", 3, 1.5},
      {"+", 3, 0.0},
      {".", 3, 0.0},
      {"E5", 3, 0.0},
      {"1.5D2", 3, 150.0},
      {"1.5d-2", 3, 0.015},
      {"1.5Q2", 3, 150.0},
      {"1.5q2", 3, 150.0},
      {"1.5e2", 3, 150.0},
      {"1.5+2", 3, 150.0},
      {"\t1.5", 3, 1.5},
      {" \t \t1.5", 3, 1.5},
      {"1E-400", 3, 0.0},
      {"1E-99999999999999999999999", 3, 0.0},
      {"0E99999999999999999999999", 3, 0.0},
      {"1E-18446744073709551617", 3, 0.0},  // 2^64 + 1: must not wrap round to 1
      {"0.00000000000000000000000000000000000001E+38", 3, 1.0},
      {"1.7976931348623157E308", 3, kMax},
      {"4.9406564584124654E-324", 3, kTiny},
      {"2.4703282292062328E-324", 3, kTiny},        // just above half the smallest
      {"2.4703282292062327E-324", 3, 0.0},          // just below it
      {"9007199254740993", 0, 9007199254740992.0},  // 2^53 + 1: tie to even
      {"9007199254740995", 0, 9007199254740996.0},
      {"123456789012345678901234567890", 0, 1.2345678901234568e29},
      {"1.00000000000000011102230246251565404236316680908203125", 3, 1.0},  // exact tie
      {"1.00000000000000011102230246251565404236316680908203126", 3, 1.0000000000000002},
      {"0.1", 3, 0.1},
      {"1.e22", 3, 1e22},
      {"1.e23", 3, 1e23},
      {"123456789e-30", 0, 123456789e-30},
      {"+-", 3, 0.0},  // an empty mantissa is 0, whatever the exponent
      {"+-5", 3, 0.0},
  };
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a reader that returns true without storing a result
    // fails the check.
    double v = -999;
    ASSERT_TRUE(readreal(c.text, c.d, v)) << '"' << c.text << '"';
    EXPECT_EQ(bits(v), bits(c.want)) << '"' << c.text << "\" gave " << v;
    double r = -999;
    ASSERT_TRUE(readreal_reference(c.text, c.d, r)) << '"' << c.text << '"';
    EXPECT_EQ(bits(r), bits(c.want)) << '"' << c.text << "\" gave " << r;
  }
}

TEST(ReadReal, KeepsTheSignOfZero) {
  // "--1" is a minus sign, then a bare-sign exponent with an empty mantissa; "-1E-400" underflows
  // to zero; each keeps the minus.
  for (const char* text : {"-0.0000E+00", "-0", "-1E-400", "- 0 . 0", "-", "--1"}) {
    double v = 1;
    ASSERT_TRUE(readreal(text, 3, v)) << text;
    EXPECT_EQ(bits(v), bits(-0.0)) << text;
  }
}

TEST(ReadReal, Words) {
  const RealCase cases[] = {
      {"NaN", 3, kNaN},          {" nan ", 3, kNaN},       {"-NAN", 3, kNaN},
      {"Inf", 3, kInf},          {"  -inf", 3, -kInf},     {"+Infinity", 3, kInf},
      {"-INFINITY  ", 3, -kInf}, {"\t iNfInItY", 3, kInf}, {"I n f", 3, kInf},
  };
  for (const auto& c : cases) {
    double v = 0;
    ASSERT_TRUE(readreal(c.text, c.d, v)) << c.text;
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(v)) << c.text;
    } else {
      EXPECT_EQ(v, c.want) << c.text;
    }
  }
}

TEST(ReadReal, Failures) {
  // A tab is accepted only before the first other character, so "1.5\t" fails; a comma is rejected
  // here, since only FieldCursor::numeric treats it as the end of a field.
  const char* cases[] = {
      "1.5x",
      "1.5.5",
      "1.5E3E2",
      "1.5\t",
      "1.5 \t",
      "1\t5",
      "1.0E+1000",
      "1.8E308",
      "-1.8E308",
      "1E99999999999999999999",
      "1E18446744073709551617",
      "1.5E+-2",
      "1.5EE2",
      "1+2+3",
      "1-2.5",
      "Infinit",
      "NaNa",
      "Inf1",
      "Infinityy",
      "nana",
      "x",
      "1,5",
      "1.5E2.",
      "0x10",
      "1e5f",
      "1.5 x",
      "N",
      "1.5DQ2",
      "\x80",
  };
  for (const char* text : cases) {
    double v = 1;
    EXPECT_FALSE(readreal(text, 3, v)) << '"' << text << "\" gave " << v;
    EXPECT_FALSE(readreal_reference(text, 3, v)) << '"' << text << '"';
  }
}

TEST(ReadReal, LongFields) {
  // The exact midpoint between 1 and the next double, then 1000 zeros: a
  // final 1 still decides between the two neighbours.
  std::string tie = "1.00000000000000011102230246251565404236316680908203125";
  // Past 780 significant digits the reader keeps only whether any dropped digit is nonzero; the
  // final 1 appends a '1' digit that lifts the value off the exact tie.
  std::string above = tie + std::string(1000, '0') + "1";
  double v = 0;
  ASSERT_TRUE(readreal(above, 3, v));
  EXPECT_EQ(v, 1.0000000000000002);
  ASSERT_TRUE(readreal(tie + std::string(1000, '0'), 3, v));
  EXPECT_EQ(v, 1.0);
  // Many digits before the point and a negative exponent that brings them back.
  ASSERT_TRUE(readreal("1" + std::string(2000, '0') + "E-2000", 0, v));
  EXPECT_EQ(v, 1.0);
  // 2000 leading zeros after the point.
  ASSERT_TRUE(readreal("0." + std::string(2000, '0') + "1E2001", 3, v));
  EXPECT_EQ(v, 1.0);
}

// ------------------------------------------------------------ reading integers

TEST(ReadInt, Values) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"   4", 4},
      {"1 2", 12},
      {"-  5", -5},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {"    ", 0},
      {"  +17 ", 17},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"0000000000000000000042", 42},
  };
  for (const auto& [text, want] : cases) {
    std::int32_t v = -1;
    ASSERT_TRUE(readint(text, v)) << '"' << text << '"';
    EXPECT_EQ(v, want) << '"' << text << '"';
  }
}

TEST(ReadInt, Failures) {
  // "2147483648" passes the 2^31 bound inside the loop but fails the final check against
  // INT32_MAX; a second sign, as in "+-1", is taken as a non-digit.
  for (const char* text : {"12a", "1.5", "2147483648", "-2147483649", "99999999999999999999", "\t4",
                           "4\t", "+-1", "--1", "1-", "1+2", "1e3", ","}) {
    std::int32_t v = 0;
    EXPECT_FALSE(readint(text, v)) << '"' << text << '"';
  }
}

// ------------------------------------------------------------ lines and text

TEST(FieldCursor, ShortLineGivesBlanks) {
  // A fixed field of width 11, then an exponent field of width 12.
  FieldCursor cur("   -12.34");
  std::string_view a = cur.numeric(11);
  // The second field lies wholly past the end of the line, yet the cursor still moves by 12: 1 +
  // 11 + 12 gives column 24.
  std::string_view b = cur.numeric(12);
  EXPECT_EQ(a, "   -12.34");
  EXPECT_EQ(b, "");
  EXPECT_EQ(cur.column(), 24u);
  double x = 1, y = 1;
  ASSERT_TRUE(readreal(a, 3, x));
  ASSERT_TRUE(readreal(b, 4, y));
  EXPECT_EQ(x, -12.34);
  EXPECT_EQ(y, 0.0);
}

TEST(FieldCursor, CommaEndsNumericFields) {
  // Trace: numeric(11) finds the comma at offset 3 and moves the cursor back to 4 (column 5);
  // numeric(3) then sees "," at 13, returns "" and resumes at 14; the last call is past the end
  // and only advances.
  FieldCursor cur("1.5,2.25    3,");
  EXPECT_EQ(cur.numeric(11), "1.5");
  EXPECT_EQ(cur.column(), 5u);
  EXPECT_EQ(cur.numeric(4), "2.25");
  EXPECT_EQ(cur.numeric(5), "    3");
  EXPECT_EQ(cur.numeric(3), "");  // the comma right at the start
  EXPECT_EQ(cur.column(), 15u);
  EXPECT_EQ(cur.numeric(3), "");
  EXPECT_EQ(cur.column(), 18u);
}

TEST(FieldCursor, CommaAnywhereInAWideField) {
  // The comma in each place of fields of 8 to 17 characters.
  for (int w = 8; w <= 17; ++w) {
    for (int at = 0; at < w; ++at) {
      // w + 3 characters keep the whole field inside the line, with the comma as the only one.
      std::string line(static_cast<std::size_t>(w) + 3, '7');
      line[static_cast<std::size_t>(at)] = ',';
      FieldCursor cur(line);
      EXPECT_EQ(cur.numeric(w).size(), static_cast<std::size_t>(at)) << w << " " << at;
      EXPECT_EQ(cur.column(), static_cast<std::size_t>(at) + 2) << w << " " << at;
    }
  }
}

TEST(FieldCursor, TextTakesCommas) {
  // numeric(3) reads "d,e", cuts at the comma and resumes at offset 6, so text(10) gets "ef" and
  // column 17.
  FieldCursor cur("ab,cd,ef");
  EXPECT_EQ(cur.text(4), "ab,c");
  EXPECT_EQ(cur.numeric(3), "d");
  EXPECT_EQ(cur.text(10), "ef");
  EXPECT_EQ(cur.column(), 17u);
  EXPECT_EQ(cur.text(5), "");
}

TEST(ReadText, Values) {
  struct Case {
    const char* field;
    int w, L;
    const char* want;
  };
  // With w > L the last L of the w places are taken: for "abc" in width 6 those are places 2 to 5,
  // a 'c' and three blanks past the field's end.
  const Case cases[] = {
      {"unknown sy", 40, 40, "unknown sy                              "},
      {"abcdef", 6, 4, "cdef"},
      {"abc", 6, 4, "c   "},  // the field's last 4 places: "c" and three blanks
      {"abc", 3, 5, "abc  "},
      {"a\t,C", 4, 4, "a\t,C"},
      {"", 3, 2, "  "},
  };
  for (const auto& c : cases) {
    // One '#' past the L characters catches any write beyond them.
    std::string dst(static_cast<std::size_t>(c.L) + 1, '#');
    readtext(c.field, c.w, dst.data(), c.L);
    EXPECT_EQ(dst.substr(0, static_cast<std::size_t>(c.L)), c.want) << c.field;
    EXPECT_EQ(dst.back(), '#');
  }
}

// ------------------------------------------------------------ properties
//
// The writers' shortcuts against the to_chars route, and the reader against
// from_chars, over random doubles and values next to the hard cases: exact
// ties, carries, powers of ten and the ends of the range.

TEST(Property, FixedMatchesReference) {
  struct Shape {
    int w, d;
  };
  // Decimals 0 and 9 are the two ends of the shortcut table, and width 4 with 3 decimals forces
  // the dropped "0".
  const Shape shapes[] = {{11, 3}, {8, 3}, {16, 8}, {4, 3}, {6, 0}, {14, 9}, {12, 1}};
  Doubles gen;
  int n = property_count();
  for (int i = 0; i < n; ++i) {
    const Shape& s = shapes[i % std::size(shapes)];
    double v = 0;
    // The kind of value changes every size(shapes) rounds, so each shape meets every kind.
    switch (i / std::size(shapes) % 5) {
      case 0: v = gen.any(); break;
      case 1: v = gen.spread(-s.d - 2, s.w - s.d); break;
      case 2: v = gen.near_tie(std::uint64_t{1} << (gen.next() % 34), s.d); break;
      case 3:  // exact ties in the third decimal and beyond
        v = gen.nudge(static_cast<double>(gen.next() % 100000) / 16);
        break;
      case 4:  // carries into a new integer digit
        v = gen.nudge(std::pow(10.0, static_cast<int>(gen.next() % 12)) -
                      0.5 * std::pow(10.0, -s.d));
        break;
    }
    // hexfloat shows the exact bits of a failing value, which the decimal form may hide.
    ASSERT_EQ(fixed(v, s.w, s.d), fixed_ref(v, s.w, s.d))
        << std::hexfloat << v << std::defaultfloat << " = " << v << " in " << s.w << "." << s.d;
  }
}

TEST(Property, ExpMatchesReference) {
  struct Shape {
    int w, d;
  };
  // Digit counts 1 and 9 are the two ends of the exponent shortcut table.
  const Shape shapes[] = {{12, 4}, {16, 8}, {12, 1}, {16, 9}, {10, 4}, {12, 6}};
  Doubles gen;
  int n = property_count();
  for (int i = 0; i < n; ++i) {
    const Shape& s = shapes[i % std::size(shapes)];
    double v = 0;
    // A decimal exponent from -30 to 29.
    int e = static_cast<int>(gen.next() % 60) - 30;
    switch (i / std::size(shapes) % 6) {
      case 0: v = gen.any(); break;
      case 1: v = gen.spread(-30, 30); break;
      case 2: v = gen.spread(-324, 309); break;
      case 3:  // the digits' ties and near ties, at every scale
        v = gen.near_tie(static_cast<std::uint64_t>(std::pow(10.0, s.d)), s.d - e);
        break;
      case 4:  // next to powers of ten, where the exponent changes
        v = gen.nudge(std::pow(10.0, e) * (1 - 0.5 * std::pow(10.0, -s.d) * (gen.next() & 1)));
        break;
      case 5:  // subnormals and the ends of the range
        v = gen.nudge(std::ldexp(static_cast<double>(gen.next() % 1000000),
                                 -1074 + static_cast<int>(gen.next() % 60)));
        break;
    }
    ASSERT_EQ(exp(v, s.w, s.d), exp_ref(v, s.w, s.d))
        << std::hexfloat << v << std::defaultfloat << " = " << v << " in " << s.w << "." << s.d;
  }
}

// floor(be log10 2) by the integer formula, over every binary exponent.
TEST(Property, DecimalExponentFormula) {
  for (int be = -1074; be <= 1024; ++be) {
    // The right shift of a negative product floors it, as std::floor does, so the formula from
    // exp_digits is checked over every binary exponent, including the subnormal range.
    ASSERT_EQ((be * 78913) >> 18, static_cast<int>(std::floor(be * std::log10(2.0)))) << be;
  }
}

TEST(Property, SeventeenDigitsReadBack) {
  // 17 significant digits identify every double: written with 17 digits
  // (the to_chars route) and read back, each must give the same bits.
  Doubles gen;
  int n = property_count() / 4;
  for (int i = 0; i < n; ++i) {
    double v = gen.any();
    // Width 24 holds 17 digits plus 6 with a sign, so no value turns into asterisks; the field has
    // a point, so it is read back with d = 0.
    std::string f = exp(v, 24, 17);
    double back = 0;
    ASSERT_TRUE(readreal(f, 0, back)) << f;
    // -0.0 is written without a sign and reads back as +0.
    ASSERT_EQ(bits(back), bits(v == 0 ? 0.0 : v)) << f;
  }
}

TEST(Property, ReadMatchesFromChars) {
  // Fields as the writers and to_chars make them, in the program's shapes
  // and others; each must read as from_chars reads the same number.
  Doubles gen;
  int n = property_count();
  char buf[64];
  for (int i = 0; i < n; ++i) {
    double v = (i % 3 == 0) ? gen.any() : gen.spread(-30, 30);
    std::string text;
    int d = 3;
    switch (i % 6) {
      case 0:
        text = exp(v, 12, 4);
        d = 4;
        break;
      case 1: text = fixed(v, 11, 3); break;
      case 2: text = exp(v, 24, 17); break;
      case 3: {
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.assign(buf, r.ptr);
        d = 0;  // "123e5" has no point: no implied decimals
        break;
      }
      case 4: {  // 1 to 19 digits with the point anywhere, and an exponent
        // At most 19 digits, the most the reader's shortcut takes.
        std::uint64_t m = gen.next() % 10000000000000000000u;
        text = std::to_string(m);
        text.insert(gen.next() % (text.size() + 1), ".");
        text += "E" + std::to_string(static_cast<int>(gen.next() % 80) - 40);
        break;
      }
      case 5: {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 10);
        text.assign(buf, r.ptr);
        break;
      }
    }
    // Asterisks, NaN and Infinity fields have no from_chars form to compare with.
    if (text.find('*') != std::string::npos || text.find('N') != std::string::npos ||
        text.find('I') != std::string::npos) {
      continue;
    }
    // from_chars takes "1.5e-7" but not "0.1234-100", blanks or a leading "+".
    std::string canon;
    for (std::size_t j = 0; j < text.size(); ++j) {
      char c = text[j];
      if (c == ' ' || (c == '+' && canon.empty())) continue;
      // A sign after the mantissa is a bare exponent sign; the inserted 'E' lets from_chars read
      // it.
      if ((c == '+' || c == '-') && !canon.empty() && canon.back() != 'E' && canon.back() != 'e') {
        canon += 'E';
      }
      canon += c;
    }
    // A blank field or a lone minus reads as zero; the sign is restored below.
    if (canon.empty() || canon == "-") canon = "0";
    double want = 0;
    auto r = std::from_chars(canon.data(), canon.data() + canon.size(), want);
    if (r.ec == std::errc::result_out_of_range) want = 0;  // only underflow is possible here
    ASSERT_EQ(r.ptr, canon.data() + canon.size()) << canon;
    if (canon.front() == '-' && want == 0) want = -0.0;
    double got = 1;
    ASSERT_TRUE(readreal(text, d, got)) << '"' << text << '"';
    ASSERT_EQ(bits(got), bits(want)) << '"' << text << "\" as " << canon;
  }
}

TEST(Property, ReadShortcutMatchesReference) {
  // Random strings of the characters that matter: the shortcut must take
  // only what it can read exactly, and give the same verdict.
  static const char kAlphabet[] = "0123456789000000.....EEeDQ++--    \tx,";
  Doubles gen;
  int n = property_count();
  for (int i = 0; i < n; ++i) {
    // Lengths 0 to 13, with d from 0 to 8 below.
    std::string text(gen.next() % 14, ' ');
    for (char& c : text) c = kAlphabet[gen.next() % (sizeof kAlphabet - 1)];
    int d = static_cast<int>(gen.next() % 9);
    double a = 1, b = 2;
    bool oka = readreal(text, d, a);
    bool okb = readreal_reference(text, d, b);
    ASSERT_EQ(oka, okb) << '"' << text << '"';
    if (oka) {
      ASSERT_EQ(bits(a), bits(b)) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace spectal
