// The total-DOS mode end to end, with the header pass, the data pass and the
// failures of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dosformat.h"
#include "fixture.h"
#include "inprocess.h"
#include "program.h"

namespace spectal::test {
namespace {

// The first n lines of a text; with `cut`, the last one without its line
// feed.
std::string firstlines(const std::string& text, int n, bool cut = false) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  // at ends just past the n-th line feed, and cut steps back over it: for "a\nb\nc\n" and n = 2,
  // at is 4, which gives "a\nb\n", or "a\nb" with cut, a last line with no line feed.
  return text.substr(0, cut ? at - 1 : at);
}

// The summary in the program's formats. The type lines go between the system name and the numbers,
// and %5d puts NEDOS straight after the colon, so 301 shows as ":  301" and 10001 as ":10001".
std::string summary(const Fixture& f, const std::string& types) {
  char nums[512];
  std::snprintf(nums, sizeof nums,
                " Number of atoms: %4d\n Energy min (eV): %8.3f\n Energy max (eV): %8.3f\n"
                " Fermi level (eV): %8.3f\n Number of grid points:%5d\n",
                f.natom, f.emin, f.emax, f.efermi, f.nedos);
  return " Opening DOSCAR file...\n System name: " + f.system + "\n" + types + nums;
}

// The type lines for the default fixture's layout of 2 total and 3 projected values, the pairing
// the Classification cases give.
const char* const kNonSpinSpd =
    " Calc. type: non-spin polarized\n LDOS type: l-projected\n Orbitals found: s p d\n";

// The whole console of a successful run, compared with masked output, so the CPU time is expected
// as <secs>; callers can replace the default creating line.
std::string completed(const std::string& heading, const Fixture& f, const std::string& types,
                      bool shifted, const std::string& creating = "Creating output file...") {
  return bannertext() + " " + heading + "\n" + summary(f, types) + " Closing DOSCAR file...\n" +
         (shifted ? " Fermi level is shifted\n" : " Fermi level is not shifted\n") + " " +
         creating + "\n CPU time (s): <secs>\n D O N E! S U C C E S S F U L L Y\n\n";
}

// The summary is also checked as literal text, so a formatting slip shared by summary() and the
// program would still be caught; 5.6789 prints as 5.679 with three decimals.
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
  // Each total row is 11 energy characters, two 12-character values and a line feed: 36 bytes,
  // times 301 rows.
  EXPECT_EQ(dir.read("iDOS").size(), 301u * 36u);
}

// An f before or after the mode letter turns the Fermi shift off. A second argument names the file
// as it stands, even all digits ("12") or starting with a dash ("-x"), with no atom number added
// as in the help's -p example.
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
    // totalrows is given the shift the run should apply: the Fermi level, or 0 in the f modes.
    EXPECT_EQ(dir.read(c.file), totalrows(f, c.shifted ? f.efermi : 0.0)) << c.file;
    // Sorted, since "-x" and "12" come before "DOSCAR" in byte order while "iDOS" and "TDOS" come
    // after it.
    std::vector<std::string> files{"DOSCAR", c.file};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.files(), files);
  }
}

TEST(TotalDos, RowsRoundFromTheStoredDouble) {
  Fixture f;
  f.nedos = 2;
  f.efermi = 5.4795;
  // Atom rows are the default three-value rows. The two total rows are spelled out, the first with
  // a negative zero that both modes write back as 0.0000E+00.
  f.row = [](int atom, int k) {
    if (atom > 0) return defaultrow(atom, k, 3);
    return k == 1 ? std::string("    -47.434  0.1234E+00 -0.0000E+00")
                  : std::string("  99999.999  0.1234E+00  0.0000E+00");
  };
  // The -ft run writes the energies unshifted, as DOSCAR has them, so rounding of the shifted
  // difference is told apart from reading the field.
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

// With a Fermi level of -0.5, the energy 9999999.75 shifts to 10000000.25. At three decimals that
// needs 12 characters, one more than the energy field, so the field is filled with asterisks while
// the values are written as usual.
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
  // A total count of 4 reads as spin polarized and 2 as non-spin. The projected count then gives
  // the type: 3, 4, 9 or 16 without spin, each doubled with spin. Any other projected count stops
  // the run at "LDOS type: Unspecified"; a total count of 1 or 3 prints no type lines and the run
  // completes.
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
      // The spin line is printed before the run stops, and it follows the total count alone.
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

// A block's rows as DOSCAR holds them.
std::string blockrows(const Fixture& f, int atom) {
  // The block's rows exactly as f.row gives them, k from 1 to NEDOS, each with a line feed: what
  // an f mode must write back for that block.
  std::string s;
  for (int k = 1; k <= f.nedos; ++k) s += f.row(atom, k) + "\n";
  return s;
}

// Values of three-digit exponents, which E12.4 writes without the letter E
// ("  0.1914-173"), in a block's first row (which the header pass counts)
// or in a later one, for every layout: the run is that of the same DOSCAR
// with ordinary values there, and the f modes write back each row as
// DOSCAR has it.
TEST(TotalDos, LetterlessExponentsCount) {
  struct Layout {
    int ntcol, npcol;
  };
  // The eight layouts that the Classification cases give a type: non-spin and spin, l- and
  // l,m-projected, with and without f orbitals.
  const Layout layouts[] = {{2, 3}, {2, 4}, {2, 9}, {2, 16}, {4, 6}, {4, 8}, {4, 18}, {4, 32}};
  // Field j of n: its letterless text, or nullptr for the ordinary one.
  struct Variant {
    const char* what;
    const char* (*field)(int j, int n);
  };
  // field(j, n) picks which values change. "middle" with n = 3 changes value 2 (3 / 2 + 1),
  // "every" alternates the sign, and the "+101" texts cover a positive exponent.
  const Variant variants[] = {
      {"first", [](int j, int) { return j == 1 ? "  0.1914-173" : nullptr; }},
      {"middle", [](int j, int n) { return j == n / 2 + 1 ? "  0.1914-173" : nullptr; }},
      {"last", [](int j, int n) { return j == n ? "  0.1000+101" : nullptr; }},
      {"every", [](int j, int) { return j % 2 ? "  0.1914-173" : " -0.1914-173"; }},
      {"every negative", [](int j, int) { return j % 2 ? " -0.1914-173" : " -0.5000-100"; }},
      {"mixed with E fields", [](int j, int) { return j % 2 ? "  0.1000+101" : nullptr; }},
  };
  struct Place {
    const char* what;
    int atom, k;
  };
  // The first total row and atom 1's first row are the rows the header pass counts; the other
  // places are reached only by the data pass.
  const Place places[] = {
      {"the first total row", 0, 1},   {"atom 1's first row", 1, 1}, {"a later total row", 0, 2},
      {"a later row of atom 1", 1, 3}, {"atom 2's first row", 2, 1},
  };
  const std::vector<std::vector<std::string>> modes = {{"-ft"}, {"-fa"}};
  for (const Layout& l : layouts) {
    Fixture ordinary;
    ordinary.ntcol = l.ntcol;
    ordinary.npcol = l.npcol;
    for (const auto& args : modes) {
      Scratch refdir;
      // The reference is the run of the unchanged fixture, once per layout and mode; each variant
      // must succeed with the same console.
      const outcome::Run ref = inprocess(refdir, args, ordinary.text());
      ASSERT_EQ(ref.status, 0) << ref.err;
      for (const Place& p : places) {
        for (const Variant& v : variants) {
          SCOPED_TRACE(std::to_string(l.ntcol) + "/" + std::to_string(l.npcol) + " " + args[0] +
                       ", " + p.what + ": " + v.what);
          Fixture f = ordinary;
          // Only the chosen row of the chosen block gets the letterless texts. n follows the
          // block, since the total and projected blocks hold different value counts.
          f.row = [&](int atom, int k) {
            const int n = atom == 0 ? l.ntcol : l.npcol;
            std::string row = defaultrow(atom, k, n);
            if (atom != p.atom || k != p.k) return row;
            for (int j = 1; j <= n; ++j) {
              if (const char* text = v.field(j, n)) {
                // rowwidth(j - 1), the width of a row of j - 1 values, is where value j begins;
                // kValueWidth characters are replaced there.
                row.replace(rowwidth(static_cast<std::size_t>(j) - 1), kValueWidth, text);
              }
            }
            return row;
          };
          Scratch dir;
          const outcome::Run r = inprocess(dir, args, f.text());
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(r.status, 0);
          // An equal console means the header pass found the same layout, so the letterless fields
          // were counted as values.
          EXPECT_EQ(masked(r.out), masked(ref.out));
          std::map<std::string, std::string> want;
          // -fa writes only iLDOS001 and iLDOS002 because the default fixture has two atoms; each
          // must be its block's DOSCAR rows, letterless texts included.
          if (args[0] == "-ft") {
            want["iDOS"] = blockrows(f, 0);
          } else {
            want["iLDOS001"] = blockrows(f, 1);
            want["iLDOS002"] = blockrows(f, 2);
          }
          EXPECT_EQ(r.files, want);
        }
      }
    }
  }
}

// A first row with a field that is filled but not in E form (an 'e' or 'D'
// exponent, NaN, Infinity, a plain decimal) would lose that column unseen:
// the run ends before the header summary and writes nothing.
TEST(TotalDos, FirstRowsThatWouldLoseColumns) {
  struct Case {
    std::string what;
    Fixture f;
    std::string err;  // after "spectal: DOSCAR, "
  };
  // The fixture with `text` as value j of row k of a block.
  auto with = [](Fixture f, int atom, int k, int j, std::string text) {
    // The resize pads the row with blanks when value j lies past its last value, so a field can be
    // added, as in "a third value after the two".
    f.row = [=](int a, int kk) {
      std::string row = defaultrow(a, kk, a == 0 ? f.ntcol : f.npcol);
      if (a == atom && kk == k) {
        row.resize(std::max(row.size(), rowwidth(static_cast<std::size_t>(j))), ' ');
        row.replace(rowwidth(static_cast<std::size_t>(j) - 1), kValueWidth, text);
      }
      return row;
    };
    return f;
  };
  std::vector<Case> cases;
  const Fixture plain;
  for (const char* field : {"  0.1211e+01", "  0.1211D+01", "         NaN", "    Infinity",
                            "      1.2110", "       -1234"}) {
    cases.push_back({std::string("total: ") + field, with(plain, 0, 1, 1, field),
                     "line 7: 2 value fields, but 1 in E form"});
    cases.push_back({std::string("atom 1: ") + field, with(plain, 1, 1, 3, field),
                     "line 11: 3 value fields, but 2 in E form"});
  }
  Fixture lower;
  lower.row = [](int atom, int k) {
    std::string row = defaultrow(atom, k, atom == 0 ? 2 : 3);
    std::replace(row.begin(), row.end(), 'E', 'e');
    return row;
  };
  cases.push_back({"every E lower-case", lower, "line 7: 2 value fields, but 0 in E form"});
  Fixture one;
  one.ntcol = 1;
  cases.push_back({"the one value", with(one, 0, 1, 1, "  0.1211e+01"),
                   "line 7: 1 value field, but 0 in E form"});
  cases.push_back({"a third value after the two", with(plain, 0, 1, 3, "  0.1311D+01"),
                   "line 7: 3 value fields, but 2 in E form"});
  Fixture spin;
  spin.ntcol = 4;
  spin.npcol = 6;
  // With spin, atom 1 holds six values; value 4 set to NaN leaves five in E form.
  cases.push_back({"spin polarised, atom 1", with(spin, 1, 1, 4, "         NaN"),
                   "line 11: 6 value fields, but 5 in E form"});
  for (const Case& c : cases) {
    // -t and -p 1 must fail alike, because the check is in the header pass: the console ends at
    // "Opening DOSCAR file..." and no file is written.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-t"}, {"-p", "1"}}) {
      SCOPED_TRACE(c.what + ", " + args[0]);
      Scratch dir;
      const outcome::Run r = inprocess(dir, args, c.f.text());
      EXPECT_EQ(r.err, "spectal: DOSCAR, " + c.err + "\n");
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with("\n Opening DOSCAR file...\n")) << r.out;
      EXPECT_TRUE(r.files.empty());
    }
  }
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
    // The appended header line and three-value row give the header pass an atom 1 row to count
    // even though NATOM is 0.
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
    // Only the summary line is checked here; the 10001-row table is not compared.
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
    // The name is longer than the summary shows: it is cut, and its three leading blanks are
    // printed, not dropped.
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

// The last console line shows how far the run got: "Opening DOSCAR file..." for failures in the
// header pass, the grid-point line for failures after the summary.
struct FailureCase {
  const char* what;
  std::string doscar;
  const char* err;       // standard error, whole
  const char* lastline;  // the last line on standard output
};

TEST(TotalDos, ReadFailures) {
  Fixture f;
  const std::string whole = f.text();
  std::string bad = whole;
  bad.replace(bad.find("  0.1211E+01"), 12, "  0.12x1E+01");
  std::string badline6 = whole;
  badline6.replace(badline6.find("1.25000000"), 10, "1.2500000Z");
  std::string hundred = whole;
  // The first total row (35 characters: the energy and two values) becomes 100 E's. The header
  // pass counts them as 100 values, one more than a row can hold, and the run ends after the
  // summary.
  hundred.replace(hundred.find(defaultrow(0, 1, 2)), 35, std::string(100, 'E'));

  const FailureCase cases[] = {
      {"empty", "", "spectal: DOSCAR, line 1: end of file\n", " Opening DOSCAR file..."},
      {"header only", firstlines(whole, 6), "spectal: DOSCAR, line 7: end of file\n",
       " Opening DOSCAR file..."},
      {"total block only", firstlines(whole, 9),
       "spectal: DOSCAR, line 10: end of file; DOSCAR holds no projected DOS (LORBIT not set)\n",
       " Opening DOSCAR file..."},
      {"no first projected row", firstlines(whole, 10),
       "spectal: DOSCAR, line 11: end of file; DOSCAR holds no projected DOS (LORBIT not set)\n",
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
    // rfind starts at the second-to-last character, which skips the final line feed, so the
    // substring is the whole last line.
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), std::string(c.lastline) + "\n")
        << c.what;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"}) << c.what;
  }
}

// A DOSCAR of a run without LORBIT ends after the total block. Every mode
// ends where atom 1's header line or first row should be, and says why; an
// end earlier, or a line cut short there, is told as it always was.
TEST(TotalDos, NoProjectedDos) {
  const std::string note = "; DOSCAR holds no projected DOS (LORBIT not set)";
  Fixture f;
  f.nedos = 301;
  Fixture zero;
  zero.nedos = 0;
  Fixture negative;
  negative.nedos = -3;
  struct Case {
    const char* what;
    std::string doscar;
    std::string err;  // after "spectal: DOSCAR, "
  };
  const Case cases[] = {
      {"header and total block", firstlines(f.text(), 307), "line 308: end of file" + note},
      {"and atom 1's header line", firstlines(f.text(), 308), "line 309: end of file" + note},
      {"the end inside the total block", firstlines(f.text(), 100), "line 101: end of file"},
      {"the end inside the header", firstlines(f.text(), 5), "line 6: end of file"},
      {"atom 1's header line cut short", firstlines(f.text(), 308, true),
       "line 308: end of file inside the line (no line feed)"},
      {"atom 1's first row cut short", firstlines(f.text(), 309, true),
       "line 309: end of file inside the line (no line feed)"},
      // Line 7 is atom 1's header line, line 8 is read as its first row.
      {"NEDOS 0, header only", firstlines(zero.text(), 6), "line 7: end of file" + note},
      {"NEDOS 0, and atom 1's header line", firstlines(zero.text(), 7),
       "line 8: end of file" + note},
      // Lines 7 and 8 are read as the blocks' first rows.
      {"NEDOS -3, header only", firstlines(negative.text(), 6), "line 7: end of file"},
      {"NEDOS -3, and line 7", firstlines(negative.text(), 7), "line 8: end of file" + note},
  };
  // The total, single-atom and all-atoms modes must fail alike, each in the header pass, before
  // any file is made.
  const std::vector<std::vector<std::string>> modes = {{"-t"}, {"-fp", "1"}, {"-a"}};
  for (const Case& c : cases) {
    for (const auto& args : modes) {
      SCOPED_TRACE(std::string(c.what) + ", " + args[0]);
      Scratch dir;
      const outcome::Run r = inprocess(dir, args, c.doscar);
      EXPECT_EQ(r.err, "spectal: DOSCAR, " + c.err + "\n");
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with("\n Opening DOSCAR file...\n")) << r.out;
      EXPECT_TRUE(r.files.empty());
    }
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
  // The console is built from the same parts as completed(), but it ends at the shift line, and
  // the error block takes the place of the creating line.
  EXPECT_EQ(masked(r.out), bannertext() + " ::: TOTAL DOS :::\n" + summary(f, kNonSpinSpd) +
                               " Closing DOSCAR file...\n Fermi level is shifted\n" +
                               errorblock("Too many input argument(s)"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
}

}  // namespace
}  // namespace spectal::test
