// Hostile input: DOSCAR files cut short, changed at random or odd in their
// bytes, line ends and counts, and output files that cannot be made or
// written. Whatever comes, a run ends with status 0, 1 or 2 as
// tests/support/outcome.h states, never by a signal, and never leaves a wrong file.
//
// Most cases run the program in-process (spectal::spectal on DOSCAR bytes,
// inside a scratch directory): fast in every build. The cases where a real
// process matters (the file reader's buffer, output devices, a signal) start
// the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "failure.h"
#include "fixture.h"
#include "inprocess.h"
#include "outcome.h"
#include "outfile.h"
#include "program.h"
#include "spectal.h"

namespace spectal::test {
namespace {

namespace fs = std::filesystem;

// The same through the built program, with DOSCAR written as a file.
outcome::Run started(const Scratch& dir, const std::vector<std::string>& args,
                     const std::string& doscar, int* signal = nullptr) {
  dir.write("DOSCAR", doscar);
  Result p = dir.run(args);
  if (signal) *signal = p.signal;
  outcome::Run r{p.status, p.out, p.err, args, leftfiles(dir)};
  return r;
}

std::string shown(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "'" + a + "' ";
  return s;
}

// The command lines of every mode that the cases run.
const std::vector<std::vector<std::string>> kCommands = {
    {"-t"}, {"-fa"}, {"-p", "2"}, {"-s1", "1", "2"}, {"-fs2", "2", "1", "sum"},
};

// The line (from 1) and column (from 0) of a place in a text.
std::size_t offset(const std::string& text, int line, std::size_t column) {
  std::size_t at = 0;
  for (int i = 1; i < line; ++i) at = text.find('\n', at) + 1;
  return at + column;
}

// Every prefix of a small DOSCAR (2 atoms, 3 grid points, 2 and 3 values;
// 17 lines). The header pass needs lines 1 to 11, the total-DOS data pass
// lines 7 to 9, the projected one all 17 lines. A prefix too short gives
// the end-of-file diagnostic for the first line it lacks, and no file; a
// line that the prefix cuts short is lacking too, and the diagnostic says
// so. When the first line lacking is atom 1's header line or first row
// (10 or 11), the diagnostic tells that DOSCAR holds no projected DOS. A
// prefix long enough gives a complete run.
TEST(HostileDoscar, EveryPrefix) {
  const Fixture f;
  const std::string whole = f.text();
  ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 17);
  struct Mode {
    std::vector<std::string> args;
    int lines;         // lines that the run needs
    std::string file;  // the file that a complete run writes, compared whole
  };
  const Mode modes[] = {{{"-t"}, 11, "iDOS"}, {{"-fa"}, 17, "iLDOS001"}};
  for (const Mode& m : modes) {
    Scratch full;
    const outcome::Run ref = inprocess(full, m.args, whole);
    ASSERT_EQ(ref.status, 0) << ref.err;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
      SCOPED_TRACE(shown(m.args) + "cut at byte " + std::to_string(cut));
      const std::string prefix = whole.substr(0, cut);
      const auto lines = std::count(prefix.begin(), prefix.end(), '\n');
      const bool inside = !prefix.empty() && prefix.back() != '\n';
      Scratch dir;
      const outcome::Run r = inprocess(dir, m.args, prefix);
      EXPECT_EQ(outcome::violation(r, prefix), "");
      if (lines < m.lines) {
        const bool atom1 = !inside && (lines + 1 == 10 || lines + 1 == 11);
        EXPECT_EQ(r.err, "spectal: DOSCAR, line " + std::to_string(lines + 1) + ": end of file" +
                             (inside ? " inside the line (no line feed)" : "") +
                             (atom1 ? "; DOSCAR holds no projected DOS (LORBIT not set)" : "") +
                             "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.files.empty());
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.files.at(m.file), ref.files.at(m.file));
      }
    }
  }
}

// One change to a DOSCAR: a byte replaced, inserted or removed, mostly by
// one of those that mean something in DOSCAR.
void change(std::string& text, std::mt19937& rng) {
  static const std::string kBytes("0123456789  \n\n\r\t-+.,EEeDQ/*\0\x7f\x80\xff", 32);
  const char byte = rng() % 4 ? kBytes[rng() % kBytes.size()] : static_cast<char>(rng());
  const std::size_t at = text.empty() ? 0 : rng() % text.size();
  switch (rng() % 4) {
    case 0: text.insert(at, 1, byte); break;
    case 1:
      if (!text.empty()) text.erase(at, 1 + rng() % 3);
      break;
    default:
      if (!text.empty()) text[at] = byte;
  }
}

// A few thousand DOSCARs, each with a few random changes, through every
// mode: each run keeps the rule. Some of them also through the built
// program, where a signal would show.
TEST(HostileDoscar, RandomChanges) {
  Fixture spin;
  spin.ntcol = 4;
  spin.npcol = 6;
  spin.nedos = 2;
  Fixture lm;
  lm.natom = 3;
  lm.npcol = 9;
  lm.nedos = 2;
  const std::string bases[] = {Fixture().text(), spin.text(), lm.text()};
  std::mt19937 rng(20260115);
  int statuses[3] = {};
  // Every mode, and atom numbers that the changes may put out of range.
  std::vector<std::vector<std::string>> commands = kCommands;
  commands.push_back({"-fp", "3"});
  commands.push_back({"-s1", "3", "1", "range"});
  for (int i = 0; i < 2400; ++i) {
    std::string text = bases[static_cast<std::size_t>(i) % 3];
    for (unsigned n = 1 + rng() % 4; n > 0; --n) change(text, rng);
    const std::vector<std::string>& args = commands[rng() % commands.size()];
    Scratch dir;
    const outcome::Run r = inprocess(dir, args, text);
    ASSERT_EQ(outcome::violation(r, text), "")
        << "case " << i << ": " << shown(args) << "\n"
        << printable(text, true) << "\nstatus " << r.status << "\n"
        << r.out << r.err;
    if (r.status >= 0 && r.status <= 2) ++statuses[r.status];
    if (i % 200 == 0) {
      Scratch proc;
      int signal = 0;
      const outcome::Run p = started(proc, args, text, &signal);
      EXPECT_EQ(signal, 0) << "case " << i;
      EXPECT_EQ(p.status, r.status) << "case " << i << ": " << p.err;
      EXPECT_EQ(p.err, r.err) << "case " << i;
      EXPECT_EQ(masked(p.out), masked(r.out)) << "case " << i;
      EXPECT_EQ(p.files, r.files) << "case " << i;
    }
  }
  // The changes reach every outcome, not just the diagnostics.
  EXPECT_GT(statuses[0], 200);
  EXPECT_GT(statuses[1], 200);
  EXPECT_GT(statuses[2], 50);
}

std::string withcrlf(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

// CRLF line ends read exactly as LF ones, in every mode and in both
// readers (in memory and from the file).
TEST(HostileDoscar, CarriageReturnsReadAsLineFeeds) {
  const Fixture f;
  for (const auto& args : kCommands) {
    SCOPED_TRACE(shown(args));
    Scratch lf, crlf, file;
    const outcome::Run a = inprocess(lf, args, f.text());
    const outcome::Run b = inprocess(crlf, args, withcrlf(f.text()));
    const outcome::Run c = started(file, args, withcrlf(f.text()));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(masked(b.out), masked(a.out));
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(masked(c.out), masked(a.out));
    EXPECT_EQ(c.files, a.files);
  }
}

// The diagnostic for the field of `width` at `column` (from 1) of a line.
std::string notanumber(const std::string& text, int line, std::size_t column, std::size_t width) {
  return "spectal: DOSCAR, line " + std::to_string(line) + ", columns " + std::to_string(column) +
         "-" + std::to_string(column + width - 1) + ": not a number: \"" +
         printable(text.substr(offset(text, line, column - 1), width)) + "\"\n";
}

struct OddCase {
  const char* what;
  std::string doscar;
  std::vector<std::string> args;
  int status;
  std::string err;         // standard error, whole
  std::string shows = {};  // a piece of standard output the run must print
};

// Odd bytes and counts. Each run also keeps the rule of tests/support/outcome.h.
// A field with a control character in it is quoted with that character as
// \xNN: a NUL used to end the diagnostic there, a carriage return to put
// the cursor back over it.
TEST(HostileDoscar, OddBytesAndCounts) {
  const Fixture f;
  const std::string text = f.text();
  auto replaced = [&](int line, std::size_t column, std::string_view by) {
    std::string s = text;
    s.replace(offset(s, line, column), by.size(), by);
    return s;
  };
  auto withline6 = [&](int nedos) {
    Fixture g = f;
    g.nedos = nedos;
    std::string s = text;
    const std::size_t at = offset(s, 6, 0);
    s.replace(at, s.find('\n', at) - at, g.line6());
    return s;
  };
  Fixture named = f;
  named.system = std::string("Si\0bulk \x80\xc3\xa9\xff", 12);
  // Negative NEDOS: no line passed over; line 7 counts the total values and
  // line 8 the projected ones. The data pass skips 6 + NEDOS lines, then one
  // per atom, and reads no row.
  std::string negative = withline6(-3);
  negative.replace(offset(negative, 8, 0), 35, defaultrow(1, 1, 3));

  const std::string nulvalue = replaced(8, 14, std::string(1, '\0'));
  const std::string highvalue = replaced(12, 20, "\xe9");
  const std::string highnatom = replaced(1, 0, "\xff");
  const std::string lonecr = replaced(9, 11, "\r");
  std::string widest = withline6(99999);
  widest.replace(0, 4, "9999");

  const OddCase cases[] = {
      {"NUL and bytes above 127 in the system name",
       named.text(),
       {"-t"},
       0,
       "",
       " System name: " + named.system + "\n"},
      {"NUL in a value", nulvalue, {"-t"}, 1, notanumber(nulvalue, 8, 12, 12)},
      {"NUL in a line passed over", replaced(2, 3, std::string(3, '\0')), {"-fa"}, 0, ""},
      {"a byte above 127 in a value", highvalue, {"-p", "1"}, 1, notanumber(highvalue, 12, 12, 12)},
      {"a byte above 127 in NATOM", highnatom, {"-t"}, 1, notanumber(highnatom, 1, 1, 4)},
      {"CR alone inside a row", lonecr, {"-t"}, 1, notanumber(lonecr, 9, 12, 12)},
      {"negative NATOM, all atoms",
       replaced(1, 0, "  -2"),
       {"-a"},
       0,
       "",
       " Number of atoms:   -2\n"},
      {"negative NATOM, one atom",
       replaced(1, 0, "  -2"),
       {"-p", "1"},
       2,
       "",
       " Wrong atomic index(es)\n"},
      {"negative NEDOS, total", negative, {"-t"}, 0, "", " Number of grid points:   -3\n"},
      {"negative NEDOS, all atoms", negative, {"-fa"}, 0, ""},
      {"negative NEDOS, a sum", negative, {"-s1", "2", "1"}, 0, ""},
      {"NEDOS far beyond the file",
       withline6(99999),
       {"-t"},
       1,
       "spectal: DOSCAR, line 18: end of file\n"},
      {"NATOM far beyond the file",
       replaced(1, 0, "9999"),
       {"-s2", "1"},
       1,
       "spectal: DOSCAR, line 18: end of file\n"},
      {"NATOM and NEDOS at their widest",
       widest,
       {"-fa"},
       1,
       "spectal: DOSCAR, line 18: end of file\n"},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    const outcome::Run r = inprocess(dir, c.args, c.doscar);
    EXPECT_EQ(outcome::violation(r, c.doscar), "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(printable(r.err, true), printable(c.err, true));
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << printable(r.out, true);
  }
}

// The data pass wants more than the header pass read: NEDOS of 99999 with
// the lines the header pass passes over (empty ones), then atom 1's first
// row, and nothing of atom 1's block beyond it.
TEST(HostileDoscar, NedosBeyondTheDataPass) {
  char line6[128];
  std::snprintf(line6, sizeof line6, "%16.8f%16.8f%5d%16.8f", 10.0, -10.0, 99999, 0.0);
  const std::string doscar = "   2\n\n\n\nbig\n" + std::string(line6) + "\n" + defaultrow(0, 1, 2) +
                             "\n" + std::string(99999, '\n') + defaultrow(1, 1, 3) + "\n";
  Scratch dir;
  const outcome::Run r = inprocess(dir, {"-fa"}, doscar);
  EXPECT_EQ(r.err, "spectal: DOSCAR, line 100008: end of file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.files.empty());
}

// A DOSCAR cut inside its last row (the example, 2 atoms and 21 grid
// points) is no DOSCAR with a shorter row: every cut, down to the row's
// line feed alone, ends each projected mode with the end-of-file diagnostic
// for that row and leaves no file, read from memory or from the file.
TEST(HostileDoscar, CutInsideTheLastRow) {
  const std::string whole = readfile(SPECTAL_EXAMPLE_DOSCAR);
  ASSERT_EQ(whole.back(), '\n');
  const std::size_t last = whole.rfind('\n', whole.size() - 2) + 1;
  const std::string err = "spectal: DOSCAR, line 71: end of file inside the line (no line feed)\n";
  const std::vector<std::vector<std::string>> projected = {
      {"-fp", "2"}, {"-a"}, {"-s1", "1", "2"}, {"-fs2", "2", "1", "sum"}};
  for (const auto& args : projected) {
    Scratch a;
    ASSERT_EQ(inprocess(a, args, whole).status, 0);
    for (std::size_t cut = last + 1; cut < whole.size(); ++cut) {
      SCOPED_TRACE(shown(args) + "cut at byte " + std::to_string(cut));
      const std::string prefix = whole.substr(0, cut);
      Scratch dir;
      const outcome::Run r = inprocess(dir, args, prefix);
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.files.empty());
      EXPECT_TRUE(r.out.ends_with(" Number of grid points:   21\n")) << r.out;
    }
    // The same through the file reader, for the shortest and longest cut.
    for (const std::size_t cut : {last + 1, whole.size() - 1}) {
      Scratch dir;
      const outcome::Run r = started(dir, args, whole.substr(0, cut));
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.files.empty());
    }
  }
}

// Lines of a megabyte and more, through the file reader, whose buffer holds
// one megabyte: a line passed over, the system name, an atom's header line
// of three megabytes, and a row with a megabyte of characters after its
// fields (never read). The run is the same as without them.
TEST(HostileDoscar, LinesOfAMegabyte) {
  const Fixture f;
  const std::string text = f.text();
  const std::size_t mb = std::size_t{1} << 20;
  std::string big = text;
  big.insert(offset(big, 14, 0) - 1, std::string(mb, '7'));  // after atom 1's last row
  big.replace(offset(big, 14, 0), f.line6().size(), std::string(3 * mb, 'E'));  // atom 2's header
  big.insert(offset(big, 5, 7), std::string(mb - 3, ' '));  // the system name's blanks
  big.insert(offset(big, 2, 0), std::string(mb + 1, 'x'));  // line 2
  for (const auto& args : kCommands) {
    SCOPED_TRACE(shown(args));
    Scratch a, b;
    const outcome::Run ref = inprocess(a, args, text);
    const outcome::Run r = started(b, args, big);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(masked(r.out), masked(ref.out));
    EXPECT_EQ(r.files, ref.files);
  }
}

// A line far longer than the buffer is read in bounded memory: what the
// program reads of a line lies in its first 1199 characters.
TEST(HostileDoscar, ALongLineInLittleMemory) {
  if (const char* why = noaddresslimit(true)) GTEST_SKIP() << why;
  const Fixture f;
  std::string text = f.text();
  text.insert(offset(text, 2, 0), std::string(std::size_t{40} << 20, ' '));
  Scratch dir;
  dir.write("DOSCAR", text);
  Options opt;
  opt.addressspace_limit = 48ll << 20;
  Result r = dir.run({"-t"}, opt);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "iDOS"}));
}

// Output files that cannot be made or written, in the modes that
// OutputFile.Failures (outputfile_test.cc) does not cover: a diagnostic naming
// the file, status 1, and nothing else written or removed.
TEST(HostileOutput, FilesThatCannotBeMade) {
  Fixture f;
  f.natom = 4;
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> written;  // by the run, before its failure
  };
  const Case cases[] = {
      {{"-p", "2", "afile/"}, "spectal: afile/002: cannot create: Not a directory\n", {}},
      {{"-p", "2", "blocked"}, "spectal: blocked002: cannot create: Is a directory\n", {}},
      {{"-s1", "1", "2", "/dev/full"},
       "spectal: /dev/full: write failed: No space left on device\n",
       {}},
      {{"-fs1", "2", "1", "afile/out"}, "spectal: afile/out: cannot create: Not a directory\n", {}},
      {{"-s2", "1", "3"}, "spectal: iSUMDOS: cannot create: Is a directory\n", {}},
      {{"-s2", "1", "3", "."}, "spectal: .: cannot create: Is a directory\n", {}},
      // A line feed in the name is shown as \x0a: the diagnostic stays one line.
      {{"-t", "new\nline/x"},
       "spectal: new\\x0aline/x: cannot create: No such file or directory\n",
       {}},
      {{"-a", "afile/x"}, "spectal: afile/x001: cannot create: Not a directory\n", {}},
      // The third atom's file: the first two stay, complete; no fourth.
      {{"-a"}, "spectal: iLDOS003: cannot create: Is a directory\n", {"iLDOS001", "iLDOS002"}},
      {{"-fa", "full"},
       "spectal: full003: write failed: No space left on device\n",
       {"full001", "full002"}},
  };
  Scratch ref;
  const outcome::Run all = inprocess(ref, {"-a"}, f.text());
  const outcome::Run allf = inprocess(ref, {"-fa", "full"}, f.text());
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.args));
    Scratch dir;
    dir.write("DOSCAR", f.text());
    dir.write("afile", "keep");
    mkdir((dir / "adir").c_str(), 0755);
    mkdir((dir / "blocked002").c_str(), 0755);
    mkdir((dir / "iSUMDOS").c_str(), 0755);
    mkdir((dir / "iLDOS003").c_str(), 0755);
    ASSERT_EQ(symlink("/dev/full", (dir / "full003").c_str()), 0);
    dir.write("adir/keep", "keep");
    std::vector<std::string> before = dir.files();
    Result r = dir.run(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with(c.args[0].find('a') != std::string::npos
                                    ? " Creating output files...\n"
                                    : " Creating output file...\n"));
    std::vector<std::string> after = before;
    after.insert(after.end(), c.written.begin(), c.written.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(dir.files(), after);
    for (const std::string& name : c.written) {
      const outcome::Run& whole = c.args.size() == 1 ? all : allf;
      EXPECT_EQ(dir.read(name), whole.files.at(name)) << name;
    }
    EXPECT_EQ(dir.read("afile"), "keep");
    EXPECT_EQ(dir.read("adir/keep"), "keep");
    EXPECT_TRUE(fs::is_directory(dir / "iLDOS003"));
    EXPECT_TRUE(fs::is_empty(dir / "iLDOS003"));
    EXPECT_TRUE(fs::is_symlink(dir / "full003"));
  }
}

// A console that cannot be written: closed (the descriptor that the console
// would use goes to DOSCAR and then to each output file in turn), a pipe
// whose reader has gone, a full device. No console line lands in a file; the
// files are complete, and the lost console is a failure of its own, with
// its reason, said on every run after any other diagnostic: a run that ends
// with a report on standard output alone (no DOSCAR, an error block) would
// otherwise reach nobody. Its status stays; a run that did its work gets 1.
TEST(HostileOutput, ConsoleThatCannotBeWrittenSaysWhy) {
  Fixture f;
  f.natom = 3;
  Scratch ref;
  const outcome::Run want = inprocess(ref, {"-fa"}, f.text());
  const std::string text = f.text();
  const std::string cut = text.substr(0, text.size() - 20);
  const std::pair<Stdout, std::string> outs[] = {
      {Stdout::closed, "Bad file descriptor"},
      {Stdout::brokenpipe, "Broken pipe"},
      {Stdout::full, "No space left on device"},
  };
  struct Case {
    std::vector<std::string> args;
    const std::string* doscar;  // nullptr: none
    int status;
    std::string err;  // before the console's line
    bool tables;      // all of them written
  };
  const Case cases[] = {
      {{"-fa"}, &text, 1, "", true},
      {{"-ft"}, nullptr, 1, "", false},
      {{"-p", "99"}, &text, 2, "", false},
      {{"-fa"},
       &cut,
       1,
       "spectal: DOSCAR, line 21: end of file inside the line (no line feed)\n",
       false},
  };
  for (const auto& [out, why] : outs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(why + ": " + shown(c.args) + (c.doscar ? "" : "(no DOSCAR)"));
      Scratch dir;
      if (c.doscar) dir.write("DOSCAR", *c.doscar);
      Options opt;
      opt.out = out;
      const Result r = dir.run(c.args, opt);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, c.err + "spectal: standard output: write failed: " + why + "\n");
      const std::map<std::string, std::string> none;
      EXPECT_EQ(leftfiles(dir), c.tables ? want.files : none);
    }
  }
}

// Standard output on DOSCAR itself, whatever the name it was opened by
// (">> DOSCAR", "1<> DOSCAR"): the account would be written into the input,
// which the run would then find changed. Refused before anything is
// written, in every mode; DOSCAR stays as it was.
TEST(HostileOutput, ConsoleOnDoscarIsRefused) {
  const Fixture f;
  const std::pair<Stdout, std::string> outs[] = {
      {Stdout::appended, "DOSCAR"},
      {Stdout::readwrite, "DOSCAR"},
      {Stdout::appended, "hardlink"},
  };
  for (const auto& [out, name] : outs) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-ft"}, {"-a"}, {"-p", "1"}, {"-s2", "1", "2", "sum"}, {"-h"}, {}}) {
      SCOPED_TRACE(name + ": " + shown(args));
      Scratch dir;
      dir.write("DOSCAR", f.text());
      ASSERT_EQ(link((dir / "DOSCAR").c_str(), (dir / "hardlink").c_str()), 0);
      Options opt;
      opt.out = out;
      opt.outname = name;
      const Result r = dir.run(args, opt);
      EXPECT_EQ(r.err, "spectal: standard output: it is DOSCAR, the input\n");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(dir.read("DOSCAR"), f.text());
      EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "hardlink"}));
    }
  }
}

// An output file whose buffer cannot be had: the file is left as it was,
// not emptied. (Run in a child process that has used up its address space.)
TEST(HostileOutput, NoBufferLeavesTheFileAlone) {
  if (const char* why = noaddresslimit(false)) GTEST_SKIP() << why;
  Scratch dir;
  dir.write("x", "keep");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A short name: its string needs no memory of its own.
    const char* const path = "x";
    if (chdir(dir.path().c_str()) != 0) _exit(3);
    rlimit lim{};
    getrlimit(RLIMIT_AS, &lim);
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    lim.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{4} << 20);
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
    // Uses up what is left.
    std::size_t blocks = 0;
    while (std::malloc(16 << 10) != nullptr) ++blocks;
    if (blocks == 0) _exit(3);
    int status = 0;
    try {
      OutputFile file(path, InputFile{}, FileId{});
      status = 4;  // the buffer was had after all: nothing shown
    } catch (const std::bad_alloc&) {
    } catch (...) {
      status = 5;
    }
    char buf[8] = {};
    int fd = open(path, O_RDONLY);
    if (fd < 0 || read(fd, buf, sizeof buf) != 4 || std::string(buf) != "keep") status = 1;
    _exit(status);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  if (WEXITSTATUS(ws) == 4) GTEST_SKIP() << "the address space could not be used up";
  EXPECT_EQ(WEXITSTATUS(ws), 0);
}

}  // namespace
}  // namespace spectal::test
