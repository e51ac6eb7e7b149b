// The total-DOS mode end to end, with the header pass, the data pass and the
// failures of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "program.h"

namespace spectal::test {
namespace {

std::string summary(const Fixture& f, const std::string& types) {
  char nums[512];
  std::snprintf(nums, sizeof nums,
                " Number of atoms: %4d\n Energy min (eV): %8.3f\n Energy max (eV): %8.3f\n"
                " Fermi level (eV): %8.3f\n Number of grid points:%5d\n",
                f.natom, f.emin, f.emax, f.efermi, f.nedos);
  return " Opening DOSCAR file...\n System name: " + f.system + "\n" + types + nums;
}

const char* const kNonSpinSpd =
    " Calc. type: non-spin polarized\n LDOS type: l-projected\n Orbitals found: s p d\n";

std::string completed(const std::string& heading, const Fixture& f, const std::string& types,
                      bool shifted, const std::string& creating = "Creating output file...") {
  return bannertext() + " " + heading + "\n" + summary(f, types) + " Closing DOSCAR file...\n" +
         (shifted ? " Fermi level is shifted\n" : " Fermi level is not shifted\n") + " " +
         creating + "\n CPU time (s): <secs>\n D O N E! S U C C E S S F U L L Y\n\n";
}

TEST(TotalDos, TheSiBulkExample) {
  Fixture f;
  f.nedos = 301;
  f.efermi = 5.6789;
  Scratch dir;
  dir.write("DOSCAR", f.text());
  Result r = dir.run({"-t"});
  EXPECT_EQ(masked(r.out), completed("::: TOTAL DOS :::", f, kNonSpinSpd, true));
  EXPECT_NE(r.out.find(" Opening DOSCAR file...\n"
                       " System name: Si bulk\n"
                       " Calc. type: non-spin polarized\n"
                       " LDOS type: l-projected\n"
                       " Orbitals found: s p d\n"
                       " Number of atoms:    2\n"
                       " Energy min (eV):  -12.250\n"
                       " Energy max (eV):   10.500\n"
                       " Fermi level (eV):    5.679\n"
                       " Number of grid points:  301\n"),
            std::string::npos);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("iDOS").size(), 301u * 36u);
}

TEST(TotalDos, ShiftedUnshiftedAndNamed) {
  struct Case {
    std::vector<std::string> args;
    bool shifted;
    const char* file;
  };
  const Case cases[] = {
      {{"-t"}, true, "iDOS"},         {{"-ft"}, false, "iDOS"},     {{"-tf"}, false, "iDOS"},
      {{"-t", "TDOS"}, true, "TDOS"}, {{"-ft", "12"}, false, "12"}, {{"-t", "-x"}, true, "-x"},
  };
  Fixture f;
  for (const Case& c : cases) {
    Scratch dir;
    dir.write("DOSCAR", f.text());
    Result r = dir.run(c.args);
    EXPECT_EQ(masked(r.out), completed("::: TOTAL DOS :::", f, kNonSpinSpd, c.shifted)) << c.file;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read(c.file), totalrows(f, c.shifted ? f.efermi : 0.0)) << c.file;
    std::vector<std::string> files{"DOSCAR", c.file};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.files(), files);
  }
}

TEST(TotalDos, RowsRoundFromTheStoredDouble) {
  Fixture f;
  f.nedos = 2;
  f.efermi = 5.4795;
  f.row = [](int atom, int k) {
    if (atom > 0) return defaultrow(atom, k, 3);
    return k == 1 ? std::string("    -47.434  0.1234E+00 -0.0000E+00")
                  : std::string("  99999.999  0.1234E+00  0.0000E+00");
  };
  for (const char* mode : {"-t", "-ft"}) {
    Scratch dir;
    dir.write("DOSCAR", f.text());
    Result r = dir.run({mode});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both differences are stored just inside the tie: -52.91349999...,
    // 99994.51949999...
    EXPECT_EQ(dir.read("iDOS"), std::string(mode) == "-t"
                                    ? "    -52.913  0.1234E+00  0.0000E+00\n"
                                      "  99994.519  0.1234E+00  0.0000E+00\n"
                                    : "    -47.434  0.1234E+00  0.0000E+00\n"
                                      "  99999.999  0.1234E+00  0.0000E+00\n");
  }
}

TEST(TotalDos, EnergyTooWideIsAsterisks) {
  Fixture f;
  f.nedos = 1;
  f.efermi = -0.5;
  f.row = [](int atom, int k) {
    return atom > 0 ? defaultrow(atom, k, 3) : std::string(" 9999999.75  0.1234E+00  0.5000E+01");
  };
  Scratch dir;
  dir.write("DOSCAR", f.text());
  ASSERT_EQ(dir.run({"-t"}).status, 0);
  EXPECT_EQ(dir.read("iDOS"), "***********  0.1234E+00  0.5000E+01\n");
}

// Column counts and what the header summary makes of them.
TEST(TotalDos, Classification) {
  struct Case {
    int ntcol, npcol;
    const char* types;  // nullptr: the run stops after "LDOS type: Unspecified"
  };
  const Case cases[] = {
      {4, 6, " Calc. type: spin polarized\n LDOS type: l-projected\n Orbitals found: s p d\n"},
      {4, 8, " Calc. type: spin polarized\n LDOS type: l-projected\n Orbitals found: s p d f\n"},
      {4, 18, " Calc. type: spin polarized\n LDOS type: l,m-projected\n Orbitals found: s p d\n"},
      {4, 32, " Calc. type: spin polarized\n LDOS type: l,m-projected\n Orbitals found: s p d f\n"},
      {4, 9, nullptr},
      {4, 3, nullptr},
      {2, 3, kNonSpinSpd},
      {2, 4,
       " Calc. type: non-spin polarized\n LDOS type: l-projected\n Orbitals found: s p d f\n"},
      {2, 9,
       " Calc. type: non-spin polarized\n LDOS type: l,m-projected\n Orbitals found: s p d\n"},
      {2, 16,
       " Calc. type: non-spin polarized\n LDOS type: l,m-projected\n Orbitals found: s p d f\n"},
      {2, 6, nullptr},
      {3, 7, ""},
      {1, 3, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.ntcol = c.ntcol;
    f.npcol = c.npcol;
    Scratch dir;
    dir.write("DOSCAR", f.text());
    Result r = dir.run({"-t"});
    std::string tag = std::to_string(c.ntcol) + "/" + std::to_string(c.npcol);
    EXPECT_EQ(r.err, "") << tag;
    if (c.types) {
      EXPECT_EQ(masked(r.out), completed("::: TOTAL DOS :::", f, c.types, true)) << tag;
      EXPECT_EQ(r.status, 0) << tag;
      EXPECT_EQ(dir.read("iDOS"), totalrows(f, f.efermi)) << tag;
    } else {
      std::string spin =
          c.ntcol == 4 ? " Calc. type: spin polarized\n" : " Calc. type: non-spin polarized\n";
      EXPECT_EQ(masked(r.out), bannertext() +
                                   " ::: TOTAL DOS :::\n Opening DOSCAR file...\n"
                                   " System name: Si bulk\n" +
                                   spin + " LDOS type: Unspecified\n")
          << tag;
      EXPECT_EQ(r.status, 1) << tag;
      EXPECT_FALSE(dir.exists("iDOS")) << tag;
    }
  }
}

// Rows whose E letters do not all count: lower-case e, and an exponent of
// three digits, which is written without its letter.
TEST(TotalDos, LettersThatDoNotCount) {
  Fixture lower;
  lower.row = [](int atom, int k) {
    std::string row = defaultrow(atom, k, atom == 0 ? 2 : 3);
    for (char& ch : row) ch = ch == 'E' ? 'e' : ch;
    return row;
  };
  Scratch dir;
  dir.write("DOSCAR", lower.text());
  Result r = dir.run({"-ft"});
  EXPECT_EQ(masked(r.out), completed("::: TOTAL DOS :::", lower, "", false));
  // Nothing but the energies: no value column was counted.
  EXPECT_EQ(dir.read("iDOS"), "     -4.000\n     -3.000\n     -2.000\n");

  Fixture small;
  small.row = [](int atom, int k) {
    if (atom == 0 && k == 1) return energyfield(-4.0) + "  0.1000-100  0.2000E+01";
    return defaultrow(atom, k, atom == 0 ? 2 : 3);
  };
  Scratch dir2;
  dir2.write("DOSCAR", small.text());
  r = dir2.run({"-ft"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(masked(r.out), completed("::: TOTAL DOS :::", small, "", false));
  EXPECT_EQ(dir2.read("iDOS").substr(0, 24), "     -4.000  0.1000-100\n");
}

// Header lines at their edges: what the summary shows, and the table.
TEST(TotalDos, HeaderEdges) {
  struct Case {
    std::string what;
    std::string doscar;
    std::string shows;                // a line of the summary
    std::optional<std::string> idos;  // the table, where it says more
  };
  std::vector<Case> cases;
  {
    Fixture f;
    f.nedos = 0;
    // Line 7 (atom 1's header) is taken as atom 1's first row; it holds no
    // E, so the total count is 0.
    cases.push_back({"NEDOS 0: no rows", f.text(), " Number of grid points:    0\n", ""});
  }
  {
    Fixture f;
    f.natom = 0;
    cases.push_back({"NATOM 0 is printed and the run goes on; atom 1's row is still counted",
                     f.text() + f.line6() + "\n" + defaultrow(1, 1, 3) + "\n",
                     " Number of atoms:    0\n", totalrows(f, f.efermi)});
  }
  {
    Fixture f;
    f.nedos = 10001;
    f.row = [](int atom, int k) {
      return energyfield(k * 0.001) +
             (atom == 0 ? "  0.1000E+01  0.2000E+01" : "  0.1000E+01  0.2000E+01  0.3000E+01");
    };
    cases.push_back({"a five-digit NEDOS follows the colon directly", f.text(),
                     " Number of grid points:10001\n", std::nullopt});
  }
  {
    std::string text = Fixture().text();
    text.replace(0, text.find('\n'), "12345 junk");
    cases.push_back(
        {"only columns 1-4 of line 1 hold NATOM", text, " Number of atoms: 1234\n", std::nullopt});
  }
  {
    Fixture f;
    f.system = "   A very long system name that goes on and on";
    cases.push_back({"a long system name is cut to 40 characters; leading blanks stay", f.text(),
                     "\n System name:    A very long system name that goes on\n", std::nullopt});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    dir.write("DOSCAR", c.doscar);
    const Result r = dir.run({"-t"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    if (c.idos) {
      EXPECT_EQ(dir.read("iDOS"), *c.idos);
    }
  }
}

struct FailureCase {
  const char* what;
  std::string doscar;
  const char* err;       // standard error, whole
  const char* lastline;  // the last line on standard output
};

TEST(TotalDos, ReadFailures) {
  Fixture f;
  const std::string whole = f.text();
  auto cut = [&](int lines) {
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) at = whole.find('\n', at) + 1;
    return whole.substr(0, at);
  };
  std::string bad = whole;
  bad.replace(bad.find("  0.1211E+01"), 12, "  0.12x1E+01");
  std::string badline6 = whole;
  badline6.replace(badline6.find("1.25000000"), 10, "1.2500000Z");
  std::string hundred = whole;
  hundred.replace(hundred.find(defaultrow(0, 1, 2)), 35, std::string(100, 'E'));

  const FailureCase cases[] = {
      {"empty", "", "spectal: DOSCAR, line 1: end of file\n", " Opening DOSCAR file..."},
      {"header only", cut(6), "spectal: DOSCAR, line 7: end of file\n", " Opening DOSCAR file..."},
      {"total block only", cut(9), "spectal: DOSCAR, line 10: end of file\n",
       " Opening DOSCAR file..."},
      {"no first projected row", cut(10), "spectal: DOSCAR, line 11: end of file\n",
       " Opening DOSCAR file..."},
      {"bad value", bad, "spectal: DOSCAR, line 8, columns 12-23: not a number: \"  0.12x1E+01\"\n",
       " Number of grid points:    3"},
      {"bad Fermi level", badline6,
       "spectal: DOSCAR, line 6, columns 38-53: not a number: \"      1.2500000Z\"\n",
       " Opening DOSCAR file..."},
      {"100 values", hundred,
       "spectal: DOSCAR: 100 values per row are more than the 99 a row can hold\n",
       " Number of grid points:    3"},
  };
  for (const FailureCase& c : cases) {
    Scratch dir;
    dir.write("DOSCAR", c.doscar);
    Result r = dir.run({"-t"});
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    std::string out = masked(r.out);
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), std::string(c.lastline) + "\n")
        << c.what;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"}) << c.what;
  }
}

// Arguments beyond the mode are checked only once DOSCAR has been read: a
// surplus after -t shows the whole read and the Fermi shift, then the error
// block; status 2, and no file written.
TEST(TotalDos, TooManyArgumentsAfterTheRead) {
  Fixture f;
  Scratch dir;
  dir.write("DOSCAR", f.text());
  Result r = dir.run({"-t", "a", "b"});
  EXPECT_EQ(masked(r.out), bannertext() + " ::: TOTAL DOS :::\n" + summary(f, kNonSpinSpd) +
                               " Closing DOSCAR file...\n Fermi level is shifted\n" +
                               errorblock("Too many input argument(s)"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
}

}  // namespace
}  // namespace spectal::test
