// The output file end to end, through the total-DOS mode: the row widths,
// the names and places a name stands for, replacing a file and its
// permissions, the files that cannot be made, and a write that fails part
// way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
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

}  // namespace
}  // namespace spectal::test
