// The output file end to end, mostly through the total-DOS mode: the row
// widths, the names and places a name stands for, replacing a file and its
// permissions, the files that cannot be made, a name that leads to DOSCAR
// (the one read, or a new one put in its place), a write that fails part
// way, and an output FIFO that another program takes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "inprocess.h"
#include "program.h"

namespace spectal::test {
namespace {

TEST(OutputFile, RowWidthFollowsTheValueCount) {
  for (int n : {0, 2, 4, 9, 16, 32}) {
    Fixture f;
    f.ntcol = n;
    f.npcol = n == 4 ? 6 : 3;
    Scratch dir;
    dir.write("DOSCAR", f.text());
    Result r = dir.run({"-ft"});
    ASSERT_EQ(r.status, 0) << n << r.err;
    std::string file = dir.read("iDOS");
    EXPECT_EQ(file, totalrows(f, 0.0)) << n;
    EXPECT_EQ(file.find('\n'), static_cast<std::size_t>(11 + 12 * n)) << n;
  }
}

TEST(OutputFile, NamesAndPlaces) {
  Fixture f;
  const std::string rows = totalrows(f, f.efermi);
  const std::string longname(60, 'n');
  struct Case {
    std::string arg;
    std::string file;  // relative to the scratch directory
  };
  const Case cases[] = {
      {" out", "out"},
      {"out  ", "out"},
      {longname, longname},  // used whole, never cut
      {"sub/x.dat", "sub/x.dat"},
      {"~/tdos", "home/tdos"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    dir.write("DOSCAR", f.text());
    mkdir((dir / "sub").c_str(), 0755);
    mkdir((dir / "home").c_str(), 0755);
    Options opt;
    opt.env["HOME"] = (dir / "home").string();
    Result r = dir.run({"-t", c.arg}, opt);
    EXPECT_EQ(r.status, 0) << c.arg << r.err;
    EXPECT_EQ(dir.read(c.file), rows) << c.arg;
  }
}

TEST(OutputFile, ReplacesAndKeepsPermissions) {
  Fixture f;
  Scratch dir;
  dir.write("DOSCAR", f.text());
  dir.write("iDOS", std::string(10000, 'x'));
  chmod((dir / "iDOS").c_str(), 0600);
  ASSERT_EQ(dir.run({"-t"}).status, 0);
  EXPECT_EQ(dir.read("iDOS"), totalrows(f, f.efermi));
  struct stat st;
  ASSERT_EQ(stat((dir / "iDOS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // No rows: an existing file is emptied all the same.
  Fixture none;
  none.nedos = 0;
  dir.write("DOSCAR", none.text());
  ASSERT_EQ(dir.run({"-t"}).status, 0);
  EXPECT_EQ(dir.read("iDOS"), "");

  // A new file: read and write for all, less the umask.
  Options opt;
  opt.umask = 022;
  ASSERT_EQ(dir.run({"-t", "new"}, opt).status, 0);
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  opt.umask = 077;
  ASSERT_EQ(dir.run({"-t", "private"}, opt).status, 0);
  ASSERT_EQ(stat((dir / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(OutputFile, Failures) {
  Fixture f;
  struct Case {
    std::string arg;
    std::optional<std::string> home;
    std::string err;
  };
  const Case cases[] = {
      {"", "/", "spectal: cannot create an output file: the name is empty\n"},
      {"   ", "/", "spectal: cannot create an output file: the name is empty\n"},
      {"nodir/out", "/", "spectal: nodir/out: cannot create: No such file or directory\n"},
      {"adir", "/", "spectal: adir: cannot create: Is a directory\n"},
      {"afile/out", "/", "spectal: afile/out: cannot create: Not a directory\n"},
      {"~/out", std::nullopt, "spectal: ~/out: cannot create: HOME is not set\n"},
      {"~/out", "", "spectal: ~/out: cannot create: HOME is not set\n"},
      {"/dev/full", "/", "spectal: /dev/full: write failed: No space left on device\n"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    dir.write("DOSCAR", f.text());
    mkdir((dir / "adir").c_str(), 0755);
    dir.write("afile", "keep");
    Options opt;
    opt.env["HOME"] = c.home;
    Result r = dir.run({"-t", c.arg}, opt);
    EXPECT_EQ(r.err, c.err) << c.arg;
    EXPECT_EQ(r.status, 1) << c.arg;
    EXPECT_TRUE(r.out.ends_with(" Creating output file...\n")) << c.arg;
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "adir", "afile"})) << c.arg;
    EXPECT_EQ(dir.read("afile"), "keep");
  }
}

// An output name that leads to DOSCAR itself (as given, blank-padded, or
// through a symbolic or a hard link) would replace the input, often hours
// of computing, with a table: it is refused like a file that cannot be
// made, and DOSCAR stays as it was. It is told before any open for writing,
// which a DOSCAR that may not be written would refuse with another reason,
// and which would tell every watcher of DOSCAR that it was written: on a
// read-only file system (tests/meddle.cc fails such an open with EROFS), or
// as mode 444 for anyone but root, the diagnostic is the same.
TEST(OutputFile, DoscarIsNeverAnOutput) {
  Fixture f;
  struct Case {
    std::vector<std::string> args;
    std::string name;  // in the diagnostic
  };
  const Case cases[] = {
      {{"-t", "DOSCAR"}, "DOSCAR"},
      {{"-ft", " DOSCAR "}, "DOSCAR"},
      {{"-s1", "1", "2", "DOSCAR"}, "DOSCAR"},
      {{"-s2", "2", "1", "DOSCAR"}, "DOSCAR"},
      {{"-t", "symlink"}, "symlink"},
      {{"-t", "hardlink"}, "hardlink"},
      {{"-fa", "x"}, "x001"},
      {{"-p", "2", "x"}, "x002"},
  };
  std::vector<std::string> ways = {"writable", "on a read-only file system"};
  if (geteuid() != 0) ways.push_back("mode 444");  // root may write it all the same
  for (const std::string& way : ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(way + ": " + c.args[0] + " " + c.args[1]);
      Scratch dir;
      dir.write("DOSCAR", f.text());
      ASSERT_EQ(symlink("DOSCAR", (dir / "symlink").c_str()), 0);
      ASSERT_EQ(link((dir / "DOSCAR").c_str(), (dir / "hardlink").c_str()), 0);
      ASSERT_EQ(symlink("DOSCAR", (dir / "x001").c_str()), 0);
      ASSERT_EQ(symlink("DOSCAR", (dir / "x002").c_str()), 0);
      if (way == "mode 444") chmod((dir / "DOSCAR").c_str(), 0444);
      Options opt;
      if (way == "on a read-only file system") {
        opt.meddle = true;
        opt.env["SPECTAL_MEDDLE_DOSCAR_READONLY"] = "1";
      }
      const Result r = dir.run(c.args, opt);
      EXPECT_EQ(r.err, "spectal: " + c.name + ": cannot create: it is DOSCAR, the input\n");
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with(" Creating output file...\n") ||
                  r.out.ends_with(" Creating output files...\n"));
      EXPECT_EQ(dir.read("DOSCAR"), f.text());
      EXPECT_EQ(dir.files(),
                (std::vector<std::string>{"DOSCAR", "hardlink", "symlink", "x001", "x002"}));
    }
  }
}

// Standard output on a regular file that the output name leads to
// ("spectal -ft > iDOS", or /dev/stdout as the name): the account and the
// table, written through two descriptors at two offsets, would overwrite
// each other. The output is refused as one that leads to DOSCAR is: the
// file holds the account alone, and in the all-atoms mode the files before
// it stay complete. On a pipe, /dev/stdout is an output like any other.
TEST(OutputFile, StandardOutputIsNeverAnOutput) {
  Fixture f;
  f.natom = 3;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> plain;    // the same, to the default name
    std::string outname;               // standard output, as "> outname"
    std::string name;                  // in the diagnostic
    std::vector<std::string> written;  // by the run, before its refusal
  };
  const Case cases[] = {
      {{"-ft"}, {"-ft"}, "iDOS", "iDOS", {}},
      {{"-fa"}, {"-fa"}, "iLDOS002", "iLDOS002", {"iLDOS001"}},
      {{"-ft", "/dev/stdout"}, {"-ft"}, "so.txt", "/dev/stdout", {}},
      {{"-s1", "1", "3", "hardlink"}, {"-s1", "1", "3"}, "so.txt", "hardlink", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " > " + c.outname);
    Scratch ref;
    const outcome::Run want = inprocess(ref, c.plain, f.text());
    const std::size_t creating = want.out.find(" Creating output file");
    ASSERT_NE(creating, std::string::npos);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    dir.write(c.outname, "old\n");
    if (c.outname == "so.txt") {
      ASSERT_EQ(link((dir / "so.txt").c_str(), (dir / "hardlink").c_str()), 0);
    }
    Options opt;
    opt.out = Stdout::truncated;
    opt.outname = c.outname;
    const Result r = dir.run(c.args, opt);
    EXPECT_EQ(r.err, "spectal: " + c.name + ": cannot create: it is standard output\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(masked(dir.read(c.outname)),
              masked(want.out.substr(0, want.out.find('\n', creating) + 1)));
    std::vector<std::string> files = {"DOSCAR", c.outname};
    if (c.outname == "so.txt") files.push_back("hardlink");
    for (const std::string& name : c.written) {
      files.push_back(name);
      EXPECT_EQ(dir.read(name), want.files.at(name)) << name;
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.files(), files);
  }

  Scratch ref;
  const outcome::Run want = inprocess(ref, {"-ft"}, f.text());
  std::string account = want.out;
  account.insert(account.find('\n', account.find(" Creating output file")) + 1,
                 want.files.at("iDOS"));
  Scratch dir;
  dir.write("DOSCAR", f.text());
  const Result r = dir.run({"-ft", "/dev/stdout"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(masked(r.out), masked(account));
}

// Another program moves DOSCAR away after the data pass has opened it, and
// puts a new DOSCAR in its place right before the output named DOSCAR is
// opened (tests/meddle.cc). The name led to no file when it was checked,
// but the file opened is the DOSCAR there now: refused, and left as it is.
TEST(OutputFile, NewDoscarIsNeverOverwritten) {
  const Fixture f;
  const Fixture other = othervalues(f);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-t", "DOSCAR"},
        std::vector<std::string>{"-s1", "1", "2", "DOSCAR"}}) {
    SCOPED_TRACE(args[0]);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    dir.write("DOSCAR.next", other.text());
    Options opt;
    opt.meddle = true;
    opt.env["SPECTAL_MEDDLE_DOSCAR"] = "arrive";
    const Result r = dir.run(args, opt);
    EXPECT_EQ(r.err, "spectal: DOSCAR: cannot create: it is DOSCAR, the input\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("DOSCAR"), other.text());
    EXPECT_EQ(dir.read("DOSCAR.old"), f.text());
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "DOSCAR.old"}));
  }
}

// A new output file, or one that holds nothing, is not emptied: on ext4,
// emptying a file marks it to be written out to disk at its close, which
// makes every new output slower. (tests/meddle.cc notes an ftruncate of an
// empty file.)
TEST(OutputFile, EmptyFileIsNotEmptiedAgain) {
  const Fixture f;
  Scratch dir;
  dir.write("DOSCAR", f.text());
  dir.write("out", "");
  Options opt;
  opt.meddle = true;
  opt.env["SPECTAL_MEDDLE_NOTE_EMPTY_TRUNCATE"] = "1";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-fa"}, std::vector<std::string>{"-t", "out"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = dir.run(args, opt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(dir.read("out"), totalrows(f, f.efermi));
}

// A write that fails part way leaves no incomplete table under any name:
// the file is emptied, and its name removed when that is the file itself.
// A symbolic link or a second hard link keeps its name, and the message
// says the file was emptied.
TEST(OutputFile, AFileCutShortIsDiscarded) {
  Fixture f;
  f.nedos = 5000;  // 180 kB of rows
  struct Case {
    std::string arrange;  // what stands under the output name "out" before
    std::string message;
    std::vector<std::string> after;  // the names left, with their sizes
  };
  const Case cases[] = {
      {"nothing", "removed", {"DOSCAR"}},
      {"a file", "removed", {"DOSCAR"}},
      {"a file dated 2040", "removed", {"DOSCAR"}},  // fstat must see such a file
      {"a link to target", "emptied", {"DOSCAR", "out 0", "target 0"}},
      {"a second name of other", "emptied", {"DOSCAR", "other 0", "out 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrange);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    if (c.arrange == "a file" || c.arrange == "a file dated 2040") dir.write("out", "old");
    if (c.arrange == "a file dated 2040") {
      const timespec times[2] = {{2208988800, 0}, {2208988800, 0}};  // 2040-01-01
      ASSERT_EQ(utimensat(AT_FDCWD, (dir / "out").c_str(), times, 0), 0);
    }
    if (c.arrange == "a link to target") {
      dir.write("target", "old");
      ASSERT_EQ(symlink("target", (dir / "out").c_str()), 0);
    }
    if (c.arrange == "a second name of other") {
      dir.write("other", "old");
      ASSERT_EQ(link((dir / "other").c_str(), (dir / "out").c_str()), 0);
    }
    Options opt;
    opt.filesize_limit = 64 << 10;
    Result r = dir.run({"-t", "out"}, opt);
    EXPECT_EQ(r.err,
              "spectal: out: write failed: File too large (incomplete file " + c.message + ")\n");
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> after;
    for (const std::string& name : dir.files()) {
      after.push_back(name == "DOSCAR" ? name : name + " " + std::to_string(dir.read(name).size()));
    }
    EXPECT_EQ(after, c.after);
  }
}

// An output FIFO without a reader is opened again, waiting for one. If
// another program removes it or puts a regular file in its place first,
// the file opened is an ordinary output file, emptied and recorded like
// any other: the run writes the table into it, and a signal that ends the
// run during the write leaves no table behind. (tests/meddle.cc makes the
// change, and raises the signal right after the first write.)
TEST(OutputFile, FifoReplacedBeforeItsReaderComes) {
  const Fixture f;
  for (const std::string meddle : {"remove", "replace"}) {
    for (const bool signalled : {false, true}) {
      SCOPED_TRACE(meddle + (signalled ? ", SIGTERM" : ""));
      Scratch dir;
      dir.write("DOSCAR", f.text());
      ASSERT_EQ(mkfifo((dir / "out").c_str(), 0644), 0);
      Options opt;
      opt.meddle = true;
      opt.env["SPECTAL_MEDDLE_FIFO"] = meddle;
      if (signalled) opt.env["SPECTAL_MEDDLE_RAISE"] = std::to_string(SIGTERM);
      const Result r = dir.run({"-t", "out"}, opt);
      if (signalled) {
        EXPECT_EQ(r.signal, SIGTERM) << r.err;
        EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("out"), totalrows(f, f.efermi));
      }
    }
  }
}

}  // namespace
}  // namespace spectal::test
