// Start-up, help and the refusals that need no DOSCAR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace spectal::test {
namespace {

// The help text expected right after the banner for -h, byte for byte, down to its final blank
// line; any change to the program's help must be mirrored here, and the column check below reads
// its example lines.
const char* const kHelp =
    " ::: HELP :::\n"
    " This program is to split DOSCAR file created by VASP and/or\n"
    " sum up the atomic projected DOS (pro-DOS) over some groups of atoms\n"
    " REQUIREMENTS:\n"
    "  DOSCAR file from VASP static calculation\n"
    " USAGE:\n"
    "  spectal -h                       : Display program help\n"
    "  spectal -[f]t [output]           : Get total DOS\n"
    "  spectal -[f]a [output]           : Get pro-DOS for all atoms\n"
    "  spectal -[f]p N [output]         : Get pro-DOS for one atom\n"
    "  spectal -[f]s1 N1 N2 [output]    : Sum up pro-DOS of sequential atoms\n"
    "  spectal -[f]s2 N1 N2... [output] : Sum up pro-DOS of discrete atoms\n"
    " NOTES:\n"
    "  Avoid using number only for 'output' since it might give\n"
    "  unexpected result for 's2'. If no 'output' is set, program will write\n"
    "  to default file with prefix 'i'. Fermi level is shifted by default,\n"
    "  it can be switched off by using 'f' option.\n"
    " EXAMPLES:\n"
    "  Get total DOS of the system, not shift the Fermi level:\n"
    "    spectal -ft                    -> output is iDOS\n"
    "    spectal -ft TDOS               -> output is TDOS\n"
    "  Get projected DOS of the 2nd atom, shift the Fermi level:\n"
    "    spectal -p 2                   -> output is iLDOS002\n"
    "    spectal -p 2 LDOS2             -> output is LDOS2002\n"
    " PLEASE CONTACT ME IF THERE IS ANY PROBLEM.\n"
    "\n";

TEST(Spine, BannerHasTheTargetAndACommitTime) {
  Scratch dir;
  Result r = dir.run({"-h"});
  // Only the first bannertext().size() characters of the masked output are compared, so the help
  // that follows the banner does not matter here.
  EXPECT_EQ(masked(r.out).substr(0, bannertext().size()), bannertext());
  // The time comes from the source, never from the build: a fixed shape.
  EXPECT_TRUE(r.out.find(" Last modified: unknown\n") != std::string::npos ||
              r.out.find(" UTC\n") != std::string::npos)
      << r.out;
}

// With -h alone the run prints the banner and the help and nothing else. The scratch directory
// holds no DOSCAR, so the empty file list shows that help creates no file.
TEST(Spine, HelpAloneIsTheHelpText) {
  Scratch dir;
  Result r = dir.run({"-h"});
  EXPECT_EQ(masked(r.out), bannertext() + kHelp);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(dir.files().empty());
  // The arrows of the example lines all begin in column 36.
  for (const char* line : {"spectal -ft ", "spectal -p 2 LDOS2"}) {
    // find returns the first occurrence, and for both strings that is an example line, since the
    // usage lines spell the modes with [f].
    std::size_t at = std::string(kHelp).find(line);
    std::size_t bol = std::string(kHelp).rfind('\n', at) + 1;
    // The arrow's offset from the start of its line, plus 1, is its 1-based column: "    spectal
    // -ft" and 20 blanks make 35 characters before it, so the arrow is in column 36.
    EXPECT_EQ(std::string(kHelp).find("->", at) - bol + 1, 36u) << line;
  }
}

// Each case is refused before DOSCAR is looked for, so the empty directory does not matter. A
// changed letter case, a leading blank or tab, a repeated f, extra letters and a trailing tab all
// count as wrong; trailing blanks do not, as the next test shows.
TEST(Spine, RefusalsNeedNoDoscar) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{}, "No input argument found"},
      {{"-h", "x"}, "Too many input argument(s)"},
      {{"-h", ""}, "Too many input argument(s)"},
      {{"-H"}, "Wrong input argument(s)"},
      {{"-T"}, "Wrong input argument(s)"},
      {{"-S1"}, "Wrong input argument(s)"},
      {{" -t"}, "Wrong input argument(s)"},
      {{"\t-t"}, "Wrong input argument(s)"},
      {{"-ff"}, "Wrong input argument(s)"},
      {{"-ts"}, "Wrong input argument(s)"},
      {{"-fts"}, "Wrong input argument(s)"},
      {{"-s1fx"}, "Wrong input argument(s)"},
      {{"-tfxyz"}, "Wrong input argument(s)"},
      {{""}, "Wrong input argument(s)"},
      {{"-t\t"}, "Wrong input argument(s)"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    Result r = dir.run(c.args);
    std::string shown = c.args.empty() ? "(none)" : "'" + c.args[0] + "'";
    EXPECT_EQ(masked(r.out), bannertext() + errorblock(c.reason)) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_TRUE(dir.files().empty()) << shown;
  }
}

TEST(Spine, ModeArgumentIsJudgedByItsFirstFiveCharacters) {
  // "-t" with trailing blanks, or blanks and then anything past column 5,
  // selects the total-DOS mode, which then looks for DOSCAR.
  for (const char* mode : {"-t  ", "-t   xyz", "-fs1 ", "-s2f"}) {
    // With no DOSCAR in the directory, each accepted mode stops at the lookup with status 1, not
    // the refusals' 2; that difference shows the mode was accepted.
    Scratch dir;
    Result r = dir.run({mode});
    EXPECT_NE(r.out.find("\n Error! There is no DOSCAR in current directory\n"), std::string::npos)
        << mode;
    EXPECT_EQ(r.status, 1) << mode;
  }
}

}  // namespace
}  // namespace spectal::test
