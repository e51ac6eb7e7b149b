// The four projected modes end to end: one atom (-p), all atoms (-a), the
// sum over a range (-s1) and the sum over a list (-s2); their argument rules,
// output names, refusals and the order in which the sums are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "outcome.h"
#include "program.h"

namespace spectal::test {
namespace {

const char* const kOneAtom = "::: PROJECTED DOS FOR AN ATOM :::";
const char* const kAllAtoms = "::: PROJECTED DOS FOR ALL ATOMS :::";
const char* const kRange = "::: SUM PROJECTED DOS OF SEQUENTIAL ATOMS :::";
const char* const kList = "::: SUM PROJECTED DOS OF DISCRETE ATOMS :::";

const char* const kNoAtom = "No atom specified";
const char* const kTooFew = "Too few input argument(s)";
const char* const kTooMany = "Too many input argument(s)";
const char* const kWrongIndex = "Wrong atomic index(es)";

// A name longer than 40 characters; it is used whole.
const std::string kLongName = "a-name-of-forty-five-characters-for-the-file";

// Standard output up to and including the Fermi line: what every run that
// gets past reading DOSCAR prints first.
std::string head(const char* heading, const Fixture& f, bool shifted) {
  char nums[512];
  std::snprintf(nums, sizeof nums,
                " Number of atoms: %4d\n Energy min (eV): %8.3f\n Energy max (eV): %8.3f\n"
                " Fermi level (eV): %8.3f\n Number of grid points:%5d\n",
                f.natom, f.emin, f.emax, f.efermi, f.nedos);
  return bannertext() + " " + heading + "\n Opening DOSCAR file...\n System name: " + f.system +
         "\n Calc. type: non-spin polarized\n LDOS type: l-projected\n Orbitals found: s p d\n" +
         nums + " Closing DOSCAR file...\n" +
         (shifted ? " Fermi level is shifted\n" : " Fermi level is not shifted\n");
}

std::string completed(const char* heading, const Fixture& f, bool shifted,
                      const char* creating = "Creating output file...") {
  return head(heading, f, shifted) + " " + creating +
         "\n CPU time (s): <secs>\n D O N E! S U C C E S S F U L L Y\n\n";
}

// A value as the program writes it ("  0.1626E+05"), for values that need
// no more than four significant digits.
std::string field(double v) {
  if (v == 0) return valuefield(0, 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3E", v < 0 ? -v : v);  // "1.626E+04"
  int mantissa = (buf[0] - '0') * 1000 + std::atoi(buf + 2);
  return valuefield(v < 0 ? -mantissa : mantissa, std::atoi(buf + 6) + 1);
}

bool shifted(const std::vector<std::string>& args) {
  return args[0].find('f') == std::string::npos;
}

std::string shown(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "'" + a + "' ";
  return s;
}

// Eight atoms of two grid points. Atom a has energies of its own (atom 1's
// are -4 and -3, each further atom's a quarter higher), and its value in
// column j at grid point k is a*a + 10j + 100k: whole numbers, so that every
// sum is exact and tells both which atoms and how many went into it.
struct Grid {
  Fixture f;
  Grid() {
    f.natom = 8;
    f.nedos = 2;
    f.row = [](int atom, int k) {
      if (atom == 0) return defaultrow(0, k, 2);
      std::string row = energyfield(energy(atom, k));
      for (int j = 1; j <= 3; ++j) row += field(value(atom, k, j));
      return row;
    };
  }
  static double energy(int atom, int k) { return -5.0 + k + 0.25 * (atom - 1); }
  static double value(int atom, int k, int j) { return atom * atom + 10 * j + 100 * k; }

  // The file of one atom: its own energies and values.
  std::string atomfile(int atom, double shift) const {
    std::string s;
    for (int k = 1; k <= f.nedos; ++k) {
      s += energyfield(energy(atom, k) - shift);
      for (int j = 1; j <= 3; ++j) s += field(value(atom, k, j));
      s += "\n";
    }
    return s;
  }
  // The file of a sum: atom 1's energies, the values added up.
  std::string sumfile(const std::vector<int>& atoms, double shift) const {
    std::string s;
    for (int k = 1; k <= f.nedos; ++k) {
      s += energyfield(energy(1, k) - shift);
      for (int j = 1; j <= 3; ++j) {
        double sum = 0;
        for (int a : atoms) sum += value(a, k, j);
        s += field(sum);
      }
      s += "\n";
    }
    return s;
  }
};

// One command line of a one-file mode (-p, -s1, -s2) and its outcome.
struct Case {
  std::vector<std::string> args;  // an argument "@..." stands for the scratch path + "..."
  std::string file;               // the file written, "" when none is
  std::vector<int> atoms;         // what it holds: the atom (-p), the atoms added (sums)
  std::string reason;             // the error block's reason when refused
  std::string err;                // the diagnostic when the run ends on one
  bool created = false;           // the diagnostic comes after "Creating output file..."
};

Case writes(std::vector<std::string> args, std::string file, std::vector<int> atoms) {
  return {std::move(args), std::move(file), std::move(atoms), "", "", false};
}
Case refuses(std::vector<std::string> args, std::string reason) {
  return {std::move(args), "", {}, std::move(reason), "", false};
}
// Argument n (counted with the mode argument as 1) is empty or blank.
Case endsat(std::vector<std::string> args, int n) {
  return {std::move(args),
          "",
          {},
          "",
          "spectal: argument " + std::to_string(n) + " (atom number): end of file\n",
          false};
}

void check(const char* heading, const Grid& g, const Case& c) {
  SCOPED_TRACE(shown(c.args));
  Scratch dir;
  dir.write("DOSCAR", g.f.text());
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (!a.empty() && a[0] == '@') a = dir.path().string() + a.substr(1);
  }
  Result r = dir.run(args);
  const bool shift = shifted(args);
  if (!c.reason.empty()) {
    EXPECT_EQ(masked(r.out), head(heading, g.f, shift) + errorblock(c.reason));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
  } else if (!c.err.empty()) {
    EXPECT_EQ(masked(r.out),
              head(heading, g.f, shift) + (c.created ? " Creating output file...\n" : ""));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  } else {
    EXPECT_EQ(masked(r.out), completed(heading, g.f, shift));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const double e = shift ? g.f.efermi : 0.0;
    const bool one = std::string(heading) == kOneAtom;
    EXPECT_EQ(dir.read(c.file), one ? g.atomfile(c.atoms.at(0), e) : g.sumfile(c.atoms, e));
  }
  std::vector<std::string> files{"DOSCAR"};
  if (!c.file.empty()) files.push_back(c.file);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(dir.files(), files);
}

TEST(ProjectedOneAtom, ArgumentsNamesAndRefusals) {
  const Grid g;
  const Case cases[] = {
      writes({"-p", "2"}, "iLDOS002", {2}),
      writes({"-fp", "2"}, "iLDOS002", {2}),
      writes({"-pf", "2"}, "iLDOS002", {2}),
      writes({"-p", "8"}, "iLDOS008", {8}),
      writes({"-p", "02"}, "iLDOS002", {2}),
      writes({"-p", "2,5"}, "iLDOS002", {2}),
      writes({"-p", "2.9"}, "iLDOS002", {2}),
      writes({"-p", "  3"}, "iLDOS003", {3}),
      writes({"-p", "00005xyz"}, "iLDOS005", {5}),
      refuses({"-p", "9"}, kWrongIndex),
      refuses({"-p", "0"}, kWrongIndex),
      refuses({"-p", "-1"}, kWrongIndex),
      refuses({"-p", "1e1"}, kWrongIndex),
      refuses({"-p", "12345678"}, kWrongIndex),
      refuses({"-p", "T"}, kWrongIndex),
      refuses({"-p", "total"}, kWrongIndex),
      refuses({"-fp", "fdos"}, kWrongIndex),
      refuses({"-p", ","}, kWrongIndex),
      refuses({"-p", "/"}, kWrongIndex),
      refuses({"-p", "2*"}, kWrongIndex),
      refuses({"-p", "2.*3"}, kWrongIndex),
      refuses({"-p", "1e+"}, kWrongIndex),
      writes({"-p", "3e"}, "iLDOS003", {3}),
      refuses({"-p", "x"}, kWrongIndex),
      refuses({"-p", "2a", "out"}, kWrongIndex),
      refuses({"-p"}, kNoAtom),
      refuses({"-fp"}, kNoAtom),
      refuses({"-p", "2", "out", "x"}, kTooMany),
      // The count is judged before the atom number is read.
      refuses({"-p", "", "out", "x"}, kTooMany),
      endsat({"-p", ""}, 2),
      endsat({"-pf", "   "}, 2),
      endsat({"-p", "", "out"}, 2),
      endsat({"-p", "(", "out"}, 2),
      // A given name gets the suffix, its trailing blanks dropped first.
      writes({"-p", "2", "LDOS2"}, "LDOS2002", {2}),
      writes({"-fp", "7", "12"}, "12007", {7}),
      writes({"-p", "2", ""}, "002", {2}),
      writes({"-p", "2", "   "}, "002", {2}),
      writes({"-p", "2", "abc  "}, "abc002", {2}),
      writes({"-p", "2", " abc"}, "abc002", {2}),
      writes({"-pf", "3", kLongName}, kLongName + "003", {3}),
  };
  for (const Case& c : cases) check(kOneAtom, g, c);
}

TEST(ProjectedRangeSum, ArgumentsNamesAndRefusals) {
  const Grid g;
  const Case cases[] = {
      writes({"-s1", "2", "5"}, "iSUMDOS", {2, 3, 4, 5}),
      writes({"-s1", "5", "2"}, "iSUMDOS", {2, 3, 4, 5}),
      writes({"-fs1", "2", "5"}, "iSUMDOS", {2, 3, 4, 5}),
      writes({"-s1f", "5", "2"}, "iSUMDOS", {2, 3, 4, 5}),
      writes({"-s1", "3", "3"}, "iSUMDOS", {3}),
      writes({"-s1", "1", "8"}, "iSUMDOS", {1, 2, 3, 4, 5, 6, 7, 8}),
      writes({"-s1", "7.5", "00008xyz"}, "iSUMDOS", {7, 8}),
      // The fourth argument is the name, whatever it holds, without a suffix.
      writes({"-s1", "2", "5", "7"}, "7", {2, 3, 4, 5}),
      writes({"-fs1", "2", "5", "out"}, "out", {2, 3, 4, 5}),
      writes({"-s1", "1", "2", kLongName}, kLongName, {1, 2}),
      refuses({"-s1"}, kNoAtom),
      refuses({"-s1", "2"}, kTooFew),
      refuses({"-s1", ""}, kTooFew),
      refuses({"-s1f", "2", "5", "out", "x"}, kTooMany),
      refuses({"-s1", "0", "3"}, kWrongIndex),
      refuses({"-s1", "3", "9"}, kWrongIndex),
      refuses({"-s1", "-1", "9"}, kWrongIndex),  // one block for both
      refuses({"-s1", "x", "3"}, kWrongIndex),
      refuses({"-s1", "3", "2a"}, kWrongIndex),
      refuses({"-s1", ",", "3"}, kWrongIndex),
      refuses({"-s1", "3", "T"}, kWrongIndex),
      // The first failed reading refuses; the empty operand after it is not read.
      refuses({"-s1", "x", ""}, kWrongIndex),
      endsat({"-s1", "", "3"}, 2),
      endsat({"-s1", "3", "   ", "out"}, 3),
      // An empty fourth argument is a name, and no file can have it.
      {{"-s1", "2", "5", ""},
       "",
       {},
       "",
       "spectal: cannot create an output file: the name is empty\n",
       true},
  };
  for (const Case& c : cases) check(kRange, g, c);
}

TEST(ProjectedListSum, ArgumentsNamesAndRefusals) {
  const Grid g;
  const Case cases[] = {
      writes({"-s2", "3"}, "iSUMDOS", {3}),
      writes({"-s2", "3", "out"}, "out", {3}),
      writes({"-s2", "3", "5", "7"}, "iSUMDOS", {3, 5, 7}),
      writes({"-s2", "7", "5", "3"}, "iSUMDOS", {7, 5, 3}),
      writes({"-fs2", "3", "5", "7", "sums.dat"}, "sums.dat", {3, 5, 7}),
      writes({"-s2f", "2", "2", "2"}, "iSUMDOS", {2, 2, 2}),
      writes({"-s2", "2*3", "8", kLongName}, kLongName, {3, 8}),
      writes({"-s2", "4", "1", "xyz  "}, "xyz", {4, 1}),
      refuses({"-s2"}, kNoAtom),
      refuses({"-fs2"}, kNoAtom),
      refuses({"-s2", "out"}, kWrongIndex),  // a lone argument is an atom number
      refuses({"-s2", "3", "5", "9"}, kWrongIndex),
      refuses({"-s2", "3", "x", "5"}, kWrongIndex),
      refuses({"-s2", "0", "3"}, kWrongIndex),
      refuses({"-s2", ",", "3"}, kWrongIndex),
      refuses({"-s2", "3", "5", "total"}, kWrongIndex),
      refuses({"-s2", "3", "4", "12345.dat"}, kWrongIndex),
      refuses({"-s2", "3", "5", "@/sum"}, kWrongIndex),  // an absolute path: no value
      // The first failed reading ends the reading: the empty argument is not read.
      refuses({"-s2", "3", "x", ""}, kWrongIndex),
      endsat({"-s2", ""}, 2),
      endsat({"-s2", "3", "", "out"}, 3),
      endsat({"-s2f", "3", "5", ""}, 4),
      endsat({"-s2", "3", "5", "  "}, 4),
  };
  for (const Case& c : cases) check(kList, g, c);
}

TEST(ProjectedListSum, MoreThanAHundredAtomNumbers) {
  const Grid g;
  std::vector<std::string> args{"-s2"};
  std::vector<int> atoms;
  for (int i = 0; i < 120; ++i) {
    atoms.push_back(8 - i % 8);
    args.push_back(std::to_string(atoms.back()));
  }
  check(kList, g, writes(args, "iSUMDOS", atoms));
  args.push_back("long.dat");
  check(kList, g, writes(args, "long.dat", atoms));
  args.back() = "9";
  check(kList, g, refuses(args, kWrongIndex));
}

// Sets HOME for the runs in this process, and puts it back.
class HomeAt {
 public:
  explicit HomeAt(const std::filesystem::path& dir) {
    if (const char* h = std::getenv("HOME")) old_ = h;
    setenv("HOME", dir.c_str(), 1);
  }
  ~HomeAt() {
    if (old_) {
      setenv("HOME", old_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  HomeAt(const HomeAt&) = delete;
  HomeAt& operator=(const HomeAt&) = delete;

 private:
  std::optional<std::string> old_;
};

// The last -s2 argument as the README tells it apart: a name that reads as
// an atom number is summed, or refuses the command, and any other names the
// output file, which then holds atoms 1 and 2. Each run starts in run/ of a
// scratch directory whose home/ is HOME, so that every file a name may lead
// to is seen.
TEST(ProjectedListSum, LastArgumentIsANameOrAnAtom) {
  const Grid g;
  struct Name {
    std::vector<std::string> args;  // "@" in front stands for the scratch path
    std::string file;               // relative to the scratch directory, "" when refused
    std::vector<int> atoms;         // what it holds
  };
  auto named = [](std::string name, std::string file) {
    return Name{{"-fs2", "1", "2", std::move(name)}, std::move(file), {1, 2}};
  };
  auto summed = [](std::string name, std::vector<int> atoms) {
    return Name{{"-fs2", "1", "2", std::move(name)}, "run/iSUMDOS", std::move(atoms)};
  };
  auto refused = [](std::string name) { return Name{{"-fs2", "1", "2", std::move(name)}, "", {}}; };
  const Name names[] = {
      // No atom number: the output name.
      named("Ni_sum", "run/Ni_sum"),
      named("Co_sum", "run/Co_sum"),
      named("x1", "run/x1"),
      named("d_band", "run/d_band"),
      named("0x1", "run/0x1"),
      named("12_sum", "run/12_sum"),
      named("3d_sum", "run/3d_sum"),
      named("2.dat", "run/2.dat"),
      named("1e5.dat", "run/1e5.dat"),
      named("((3", "run/((3"),
      // Only a whole number is a repeat count; an exponent's sign needs digits.
      named("2.*3", "run/2.*3"),
      named("2.5*3", "run/2.5*3"),
      named("1e0*3", "run/1e0*3"),
      named("2d*3", "run/2d*3"),
      named("1e+", "run/1e+"),
      named("1e-", "run/1e-"),
      named("1d+", "run/1d+"),
      named("1.e+", "run/1.e+"),
      named(" x", "run/x"),
      {{"-s2", "1", "2", "./Ti_sum"}, "run/Ti_sum", {1, 2}},
      named("./12345.dat", "run/12345.dat"),
      named("../Ti_sum", "Ti_sum"),
      named("~/Ti_sum", "home/Ti_sum"),
      // Atom numbers of atoms: summed.
      summed("3", {1, 2, 3}),
      summed(" 3", {1, 2, 3}),
      summed("\t3", {1, 2, 3}),
      summed("(3)", {1, 2, 3}),
      summed("(3", {1, 2, 3}),
      summed("( 3)", {1, 2, 3}),
      summed("(\t3", {1, 2, 3}),
      summed("2*3", {1, 2, 3}),
      summed("3d", {1, 2, 3}),
      summed("3e", {1, 2, 3}),
      summed("1.e", {1, 2, 1}),
      summed("2/sum", {1, 2, 2}),
      // True or false, no number, or no atom's number: refused.
      refused("Ti_sum"),
      refused("Fe_d"),
      refused("Ta"),
      refused("Te"),
      refused("total.dat"),
      refused("fe_sum"),
      refused("twice"),
      refused(".total"),
      refused("(Ti)"),
      refused("@/run/sum"),
      refused("3*"),
      refused("2*"),
      refused("12345.dat"),
      refused("1e2"),
      // A lone argument is an atom number, whatever it holds.
      {{"-fs2", "Ni_sum"}, "", {}},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(shown(n.args));
    Scratch dir;
    std::filesystem::create_directory(dir / "run");
    std::filesystem::create_directory(dir / "home");
    std::vector<std::string> args = n.args;
    if (args.back()[0] == '@') args.back() = dir.path().string() + args.back().substr(1);

    const HomeAt home(dir / "home");
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir / "run");
    const outcome::Run r = outcome::inprocess(args, g.f.text());
    std::filesystem::current_path(back);

    std::map<std::string, std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (e.is_regular_file()) {
        written[std::filesystem::relative(e.path(), dir.path()).string()] = readfile(e.path());
      }
    }
    const bool shift = shifted(args);
    EXPECT_EQ(r.err, "");
    if (n.file.empty()) {
      EXPECT_EQ(masked(r.out), head(kList, g.f, shift) + errorblock(kWrongIndex));
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(written, (std::map<std::string, std::string>{}));
    } else {
      EXPECT_EQ(masked(r.out), completed(kList, g.f, shift));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(written, (std::map<std::string, std::string>{
                             {n.file, g.sumfile(n.atoms, shift ? g.f.efermi : 0.0)}}));
    }
  }
}

// In one column of three atoms, 1e16, 1 and -1e16, whose sum in double
// precision depends on the order of the additions: 1e16 + 1 rounds back to
// 1e16. The other columns hold the same values in rotation. Atom 1's
// energies differ from the others'; the sums take atom 1's.
TEST(ProjectedSumOrder, RangeAscendsAndListKeepsTheCommandLineOrder) {
  Fixture f;
  f.natom = 3;
  f.nedos = 2;
  f.row = [](int atom, int k) {
    if (atom == 0) return defaultrow(0, k, 2);
    const char* const cells[] = {"  0.1000E+17", "  0.1000E+01", " -0.1000E+17"};
    std::string row = energyfield(atom == 1 ? 2.5 * k : 7.75);
    for (int j = 0; j < 3; ++j) row += cells[(atom - 1 + 2 * j) % 3];
    return row;
  };
  // Column 1 holds atoms 1, 2, 3 as 1e16, 1, -1e16; column 2 as -1e16, 1e16, 1;
  // column 3 as 1, -1e16, 1e16.
  const std::string zero = field(0), one = field(1);
  struct Order {
    std::vector<std::string> args;
    const char* heading;
    std::string values;  // the three sums of every row
  };
  const Order orders[] = {
      {{"-s1", "1", "3"}, kRange, zero + one + zero},
      {{"-s1", "3", "1"}, kRange, zero + one + zero},
      {{"-s2", "1", "2", "3"}, kList, zero + one + zero},
      {{"-s2", "3", "2", "1"}, kList, zero + zero + one},
      {{"-fs2", "1", "3", "2"}, kList, one + zero + zero},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(shown(o.args));
    Scratch dir;
    dir.write("DOSCAR", f.text());
    Result r = dir.run(o.args);
    EXPECT_EQ(masked(r.out), completed(o.heading, f, shifted(o.args)));
    const double shift = shifted(o.args) ? f.efermi : 0.0;
    EXPECT_EQ(dir.read("iSUMDOS"), energyfield(2.5 - shift) + o.values + "\n" +
                                       energyfield(5.0 - shift) + o.values + "\n");
  }
}

// One row of an all-atoms command line: the files are the prefix followed by
// every atom's number.
struct AllCase {
  std::vector<std::string> args;
  std::string prefix;
  std::string reason;  // the error block's reason when refused
};

TEST(ProjectedAllAtoms, NamesAndRefusals) {
  const Grid g;
  const AllCase cases[] = {
      {{"-a"}, "iLDOS", ""},
      {{"-fa", "out"}, "out", ""},
      {{"-af", "out"}, "out", ""},
      {{"-a", ""}, "", ""},
      {{"-a", "  "}, "", ""},
      {{"-a", "abc  "}, "abc", ""},
      {{"-fa", "12"}, "12", ""},
      {{"-a", "-x"}, "-x", ""},
      {{"-a", kLongName}, kLongName, ""},
      {{"-a", "out", "x"}, "", kTooMany},
      {{"-fa", "", ""}, "", kTooMany},
  };
  for (const AllCase& c : cases) {
    SCOPED_TRACE(shown(c.args));
    Scratch dir;
    dir.write("DOSCAR", g.f.text());
    Result r = dir.run(c.args);
    const bool shift = shifted(c.args);
    std::vector<std::string> files{"DOSCAR"};
    if (c.reason.empty()) {
      EXPECT_EQ(masked(r.out), completed(kAllAtoms, g.f, shift, "Creating output files..."));
      EXPECT_EQ(r.status, 0);
      for (int a = 1; a <= g.f.natom; ++a) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", a);
        files.push_back(c.prefix + name);
        EXPECT_EQ(dir.read(files.back()), g.atomfile(a, shift ? g.f.efermi : 0.0)) << a;
      }
    } else {
      EXPECT_EQ(masked(r.out), head(kAllAtoms, g.f, shift) + errorblock(c.reason));
      EXPECT_EQ(r.status, 2);
    }
    EXPECT_EQ(r.err, "");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.files(), files);
  }
}

TEST(ProjectedAllAtoms, NoAtomsWritesNoFile) {
  Fixture f;
  f.natom = 0;
  Scratch dir;
  // The header pass still counts the columns of a first projected row.
  dir.write("DOSCAR", f.text() + f.line6() + "\n" + defaultrow(1, 1, 3) + "\n");
  Result r = dir.run({"-a"});
  EXPECT_EQ(masked(r.out), completed(kAllAtoms, f, true, "Creating output files..."));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
}

// Atom numbers from 1000 on are written with all their digits, so every
// atom keeps a file of its own.
TEST(ProjectedManyAtoms, NumbersPastNineHundredNinetyNine) {
  Fixture f;
  f.natom = 1001;
  f.nedos = 1;
  f.row = [](int atom, int) {
    return atom == 0 ? defaultrow(0, 1, 2)
                     : energyfield(atom) + field(atom) + "  0.2000E+01" + field(-atom);
  };
  auto file = [](int atom) {
    return energyfield(atom) + field(atom) + "  0.2000E+01" + field(-atom) + "\n";
  };
  Scratch dir;
  dir.write("DOSCAR", f.text());
  Result r = dir.run({"-fa"});
  EXPECT_EQ(masked(r.out), completed(kAllAtoms, f, false, "Creating output files..."));
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> names = dir.files();
  EXPECT_EQ(names.size(), 1002u);
  for (int a = 1; a <= f.natom; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "iLDOS%03d", a);
    ASSERT_EQ(dir.read(name), file(a)) << name;
  }
  EXPECT_EQ(file(999), "    999.000  0.9990E+03  0.2000E+01 -0.9990E+03\n");
  EXPECT_EQ(file(1001), "   1001.000  0.1001E+04  0.2000E+01 -0.1001E+04\n");

  // The one-atom mode names them alike, with or without a given name.
  Scratch one;
  one.write("DOSCAR", f.text());
  ASSERT_EQ(one.run({"-fp", "1000"}).status, 0);
  ASSERT_EQ(one.run({"-fp", "1001", "out"}).status, 0);
  EXPECT_EQ(one.files(), (std::vector<std::string>{"DOSCAR", "iLDOS1000", "out1001"}));
  EXPECT_EQ(one.read("iLDOS1000"), file(1000));
  EXPECT_EQ(one.read("out1001"), file(1001));
}

// An existing file of the output name is replaced, also when it is longer;
// a refused command leaves it as it was.
TEST(ProjectedFiles, ReplacedWhenWrittenKeptWhenRefused) {
  const Grid g;
  const std::string junk(4000, 'x');
  Scratch dir;
  dir.write("DOSCAR", g.f.text());
  for (int a = 1; a <= 8; ++a) dir.write("out00" + std::to_string(a), junk);
  dir.write("iSUMDOS", junk);

  ASSERT_EQ(dir.run({"-a", "out"}).status, 0);
  for (int a = 1; a <= 8; ++a) {
    EXPECT_EQ(dir.read("out00" + std::to_string(a)), g.atomfile(a, g.f.efermi)) << a;
  }
  EXPECT_EQ(dir.run({"-s2", "3", "9"}).status, 2);
  EXPECT_EQ(dir.run({"-s1", "3", ""}).status, 1);
  EXPECT_EQ(dir.read("iSUMDOS"), junk);
  ASSERT_EQ(dir.run({"-fs1", "4", "2"}).status, 0);
  EXPECT_EQ(dir.read("iSUMDOS"), g.sumfile({2, 3, 4}, 0.0));
}

// A DOSCAR that ends inside the last atom's block: the end-of-file
// diagnostic for the first row it lacks, and no file.
TEST(ProjectedRead, EndsInsideTheLastAtom) {
  Fixture f;
  std::string text = f.text();
  text.erase(text.rfind('\n', text.size() - 2) + 1);  // drop the last row
  Scratch dir;
  dir.write("DOSCAR", text);
  Result r = dir.run({"-fa"});
  EXPECT_EQ(r.err, "spectal: DOSCAR, line 17: end of file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(" Number of grid points:    3\n")) << r.out;
  EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
}

}  // namespace
}  // namespace spectal::test
