// DOSCAR as a file: what the program does when there is none, with a name
// that is no regular file, with a regular file that only 64-bit file
// interfaces see (one of more than 2 GiB, or dated after January 2038) on
// every target, with one that another program changes or renames over
// during the run, and with files that another program holds a lease on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "inprocess.h"
#include "program.h"

namespace spectal::test {
namespace {

// No DOSCAR to read: the line that says so, right after the heading, and
// status 1. A link to nothing is none either. A DOSCAR that is there but
// cannot be opened (a directory, a loop of links) gets the same line, and
// standard error says why.
TEST(DoscarFile, Missing) {
  const std::pair<std::string, std::string> cases[] = {
      {"nothing", ""},
      {"a link to nothing", ""},
      {"a directory", "spectal: DOSCAR: cannot open for reading: Is a directory\n"},
      {"a link loop",
       "spectal: DOSCAR: cannot open for reading: Too many levels of symbolic links\n"},
  };
  for (const auto& [kind, err] : cases) {
    SCOPED_TRACE(kind);
    Scratch dir;
    if (kind == "a directory") mkdir((dir / "DOSCAR").c_str(), 0755);
    if (kind == "a link to nothing") {
      ASSERT_EQ(symlink("nowhere", (dir / "DOSCAR").c_str()), 0);
    }
    if (kind == "a link loop") {
      ASSERT_EQ(symlink("DOSCAR", (dir / "DOSCAR").c_str()), 0);
    }
    for (const std::string mode : {"-t", "-ft"}) {
      const Result r = dir.run({mode});
      EXPECT_EQ(masked(r.out), bannertext() +
                                   " ::: TOTAL DOS :::\n"
                                   " Error! There is no DOSCAR in current directory\n");
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(dir.files(), kind == "nothing" ? std::vector<std::string>{}
                                               : std::vector<std::string>{"DOSCAR"});
    }
  }
}

// Both passes read DOSCAR from its first line, which only a regular file
// allows: a FIFO (which would block the second open) and a device (which
// would never end) are named, and the run ends at once.
TEST(DoscarFile, NoRegularFileEndsAtOnce) {
  struct Case {
    std::string kind;
    std::string err;
  };
  const Case cases[] = {
      {"fifo", "spectal: DOSCAR: not a regular file (a FIFO)\n"},
      {"/dev/zero", "spectal: DOSCAR: not a regular file (a character device)\n"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-t"}, std::vector<std::string>{"-fa"}}) {
      SCOPED_TRACE(c.kind + " " + args[0]);
      Scratch dir;
      if (c.kind == "fifo") {
        ASSERT_EQ(mkfifo((dir / "DOSCAR").c_str(), 0644), 0);
      } else {
        ASSERT_EQ(symlink(c.kind.c_str(), (dir / "DOSCAR").c_str()), 0);
      }
      Options opt;
      opt.timeout_seconds = 20;
      const auto begin = std::chrono::steady_clock::now();
      const Result r = dir.run(args, opt);
      const auto took = std::chrono::steady_clock::now() - begin;
      ASSERT_FALSE(r.timedout);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with(args[0] == "-t" ? " ::: TOTAL DOS :::\n"
                                                  : " ::: PROJECTED DOS FOR ALL ATOMS :::\n"))
          << r.out;
      if (std::string(SPECTAL_WRAPPER).empty()) {  // valgrind alone takes longer to start
        EXPECT_LT(took, std::chrono::seconds(1));
      }
      EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
    }
  }
}

// A DOSCAR dated 2040, and one of more than 2^31 bytes (its blocks, then a
// hole that no pass reads), are read like any other.
TEST(DoscarFile, LargeAndLateFilesAreRead) {
  const Fixture f;
  Scratch ref;
  ref.write("DOSCAR", f.text());
  ASSERT_EQ(ref.run({"-t"}).status, 0);
  for (const std::string kind : {"dated 2040", "of 2 GiB and more"}) {
    SCOPED_TRACE(kind);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    if (kind == "dated 2040") {
      const timespec times[2] = {{2208988800, 0}, {2208988800, 0}};  // 2040-01-01
      ASSERT_EQ(utimensat(AT_FDCWD, (dir / "DOSCAR").c_str(), times, 0), 0);
    } else {
      ASSERT_EQ(truncate((dir / "DOSCAR").c_str(), (off_t{1} << 31) + 4096), 0);
    }
    const Result r = dir.run({"-t"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("iDOS"), ref.read("iDOS"));
  }
}

const std::string kChanged =
    "spectal: DOSCAR: changed during the run (replaced or rewritten by another program)\n";

// Runs spectal in `dir` with tests/meddle.cc preloaded, which does `meddle`
// to DOSCAR (SPECTAL_MEDDLE_DOSCAR).
Result meddled(const Scratch& dir, const std::string& meddle,
               const std::vector<std::string>& args) {
  Options opt;
  opt.meddle = true;
  opt.env["SPECTAL_MEDDLE_DOSCAR"] = meddle;
  return dir.run(args, opt);
}

// DOSCAR written long before the run, as a DOSCAR is: a rewrite then
// changes its modification time.
void datedlongago(const Scratch& dir) {
  const timespec times[2] = {{1577836800, 0}, {1577836800, 0}};  // 2020-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "DOSCAR").c_str(), times, 0), 0);
}

// Another program (a new VASP run in the same directory) gives DOSCAR a new
// content while the run reads it: renamed over it between the two passes,
// written into it between them, or written into it during the data pass.
// The header describes the old file, so the rows of the new one must not be
// taken for its blocks: the run ends with a diagnostic after the header
// summary and writes nothing. (tests/meddle.cc makes the change.)
TEST(DoscarFile, ChangedDuringTheRunEndsIt) {
  const Fixture f;
  Fixture bigger;  // another calculation: spin-polarised, 3 atoms, 30 points
  bigger.natom = 3;
  bigger.nedos = 30;
  bigger.ntcol = 4;
  bigger.npcol = 6;
  const Fixture same = othervalues(f);  // the same size to the byte
  ASSERT_EQ(same.text().size(), f.text().size());
  ASSERT_NE(same.text(), f.text());

  struct Case {
    std::string meddle;  // SPECTAL_MEDDLE_DOSCAR
    const Fixture* next;
  };
  const Case cases[] = {
      {"none", &same},  // the preload alone changes nothing
      {"replace", &bigger}, {"replace", &same}, {"rewrite", &bigger},
      {"rewrite", &same},   {"during", &same},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-t"}, std::vector<std::string>{"-p", "2"}}) {
      SCOPED_TRACE(c.meddle + ", " + args[0]);
      Scratch dir;
      dir.write("DOSCAR", f.text());
      datedlongago(dir);
      dir.write("DOSCAR.next", c.next->text());
      const Result r = meddled(dir, c.meddle, args);
      if (c.meddle == "none") {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.err, kChanged);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with("\n Number of grid points:    3\n")) << r.out;
      EXPECT_EQ(dir.read("DOSCAR"), c.next->text());
      std::vector<std::string> files = dir.files();
      std::erase(files, "DOSCAR.next");
      EXPECT_EQ(files, std::vector<std::string>{"DOSCAR"});
    }
  }
}

// Another program renames a new DOSCAR over DOSCAR right after the data
// pass has opened it. The pass reads on from the file it opened, to its
// end, so the run writes that file's tables. Freed when the pass closes
// it, that file would hand its inode number to the next file made, the
// first output, which must not be taken for DOSCAR. The file system
// decides which number a new file gets: many runs.
TEST(DoscarFile, RenamedOverAfterTheDataPassOpensIt) {
  Fixture f;
  f.natom = 5;
  f.nedos = 301;
  const Fixture other = othervalues(f);
  for (const std::string mode : {"-t", "-fa"}) {
    Scratch ref;
    ref.write("DOSCAR", f.text());
    const Result done = ref.run({mode});
    ASSERT_EQ(done.status, 0);
    const std::map<std::string, std::string> tables = leftfiles(ref);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(mode + ", run " + std::to_string(i));
      Scratch dir;
      dir.write("DOSCAR", f.text());
      dir.write("DOSCAR.next", other.text());
      const Result r = meddled(dir, "replace-opened", {mode});
      ASSERT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(masked(r.out), masked(done.out));
      EXPECT_EQ(leftfiles(dir), tables);
      EXPECT_EQ(dir.read("DOSCAR"), other.text());
    }
  }
}

// A read of the data pass that fails on a DOSCAR that another program
// rewrites meanwhile (emptied, cut short, or written anew with another
// calculation's numbers) says that DOSCAR changed, not that it ends early
// or holds no number there: the file is likely whole. The change comes
// after the pass's first read, which fills the 1 MiB read buffer, so the
// blocks it reads are larger than that.
TEST(DoscarFile, ReadFailsOnADoscarRewrittenMeanwhile) {
  Fixture f;
  f.natom = 10;
  f.nedos = 2000;
  f.npcol = 9;
  const std::string text = f.text();
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  Fixture fewer = othervalues(f);
  fewer.nedos = 1500;
  struct Case {
    std::string what;
    std::string next;  // what DOSCAR holds from the change on
  };
  const Case cases[] = {
      {"emptied", ""},
      {"cut short inside a line", text.substr(0, (std::size_t{3} << 19) + 5)},
      {"another calculation", fewer.text()},
      {"a field that is no number", std::string(text).replace((std::size_t{3} << 19) + 60, 1, "x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    dir.write("DOSCAR", text);
    datedlongago(dir);
    dir.write("DOSCAR.next", c.next);
    const Result r = meddled(dir, "during", {"-fa"});
    EXPECT_EQ(r.err, kChanged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "DOSCAR.next"}));
  }
}

// Another program writes DOSCAR anew while the header pass reads it: before
// its first read (a DOSCAR emptied, of another layout, or of the same size),
// or after it, with a header longer than the 1 MiB that the first read
// takes (emptied, cut short inside a line, or another calculation). A read
// that fails, and a summary of the header read whole, would describe a file
// that is no longer there: the run says that DOSCAR changed, and writes
// nothing.
TEST(DoscarFile, ChangedDuringTheHeaderPassEndsIt) {
  const Fixture small;
  Fixture spin;  // spin-polarised total rows, 9 projected values: no known layout
  spin.ntcol = 4;
  spin.npcol = 9;
  Fixture longheader;  // 40000 total-DOS rows of 36 bytes: 1.4 MB
  longheader.natom = 1;
  longheader.nedos = 40000;
  const std::string text = longheader.text();
  const std::size_t cut = (std::size_t{1} << 20) + 36 * 1000 + 5;
  ASSERT_NE(text[cut - 1], '\n');
  Fixture fewer = othervalues(longheader);
  fewer.nedos = 30000;
  struct Case {
    std::string meddle;  // SPECTAL_MEDDLE_DOSCAR
    std::string what;
    std::string doscar, next;
  };
  const Case cases[] = {
      {"none", "unchanged", small.text(), ""},
      {"header-before", "emptied", small.text(), ""},
      {"header-before", "another layout", small.text(), spin.text()},
      {"header-before", "the same size", small.text(), othervalues(small).text()},
      {"header-during", "emptied", text, ""},
      {"header-during", "cut short inside a line", text, text.substr(0, cut)},
      {"header-during", "another calculation", text, fewer.text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meddle + ", " + c.what);
    Scratch dir;
    dir.write("DOSCAR", c.doscar);
    datedlongago(dir);
    dir.write("DOSCAR.next", c.next);
    const Result r = meddled(dir, c.meddle, {"-t"});
    if (c.meddle == "none") {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.err, kChanged);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with(" ::: TOTAL DOS :::\n Opening DOSCAR file...\n")) << r.out;
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "DOSCAR.next"}));
  }
}

// DOSCAR removed, made a directory, or made unreadable between the passes:
// the data pass's open fails, and says why.
TEST(DoscarFile, DataPassOpenSaysWhyItFails) {
  const Fixture f;
  const std::pair<std::string, std::string> cases[] = {
      {"remove", "No such file or directory"},
      {"directory", "Is a directory"},
      {"unreadable", "Permission denied"},
  };
  for (const auto& [meddle, why] : cases) {
    SCOPED_TRACE(meddle);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    const Result r = meddled(dir, meddle, {"-p", "1"});
    EXPECT_EQ(r.err, "spectal: DOSCAR: cannot open for reading: " + why + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("\n Number of grid points:    3\n")) << r.out;
    EXPECT_FALSE(dir.exists("iLDOS001"));
  }
}

volatile sig_atomic_t leasebreak = 0;
extern "C" void onleasebreak(int) { leasebreak = 1; }

// A lease on a file, held by a child process as a file server holds one
// (Samba's oplocks, the NFS server's delegations): when an open conflicts
// with it, the child does `onbreak` (as a program that gives the file up
// may), then lets the lease go 300 ms later.
class Lease {
 public:
  Lease(const std::filesystem::path& path, int type, const std::function<void()>& onbreak = {}) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      struct sigaction act = {};
      act.sa_handler = onleasebreak;
      sigaction(SIGIO, &act, nullptr);
      const int fd = open(path.c_str(), O_RDONLY);
      int err = 0;
      if (fd < 0 || fcntl(fd, F_SETLEASE, type) != 0) err = errno;
      if (write(ready[1], &err, sizeof err) != sizeof err || err != 0) _exit(2);
      for (int i = 0; i < 6000 && !leasebreak; ++i) usleep(10000);
      if (!leasebreak) _exit(1);
      if (onbreak) onbreak();
      usleep(300000);
      _exit(0);  // the lease goes with the descriptor
    }
    close(ready[1]);
    if (read(ready[0], &refused_, sizeof refused_) != sizeof refused_) refused_ = ECHILD;
    close(ready[0]);
  }
  ~Lease() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Why the lease could not be taken (an errno value), or 0.
  int refused() const { return refused_; }
  // Waits for the child: whether an open asked for the lease.
  bool broken() {
    int status;
    const pid_t pid = std::exchange(pid_, -1);
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int refused_ = 0;
};

// An open that another program's lease holds back waits for it, as every
// other program's open does: DOSCAR under a write lease (no open of it
// may go on), an output under a read lease (no open for writing may).
TEST(DoscarFile, AnOpenWaitsForAnotherProgramsLease) {
  const Fixture f;
  Scratch ref;
  const outcome::Run want = inprocess(ref, {"-ft"}, f.text());
  const std::pair<std::string, int> cases[] = {{"DOSCAR", F_WRLCK}, {"iDOS", F_RDLCK}};
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    dir.write("iDOS", "old\n");
    Lease lease(dir / name, type);
    if (lease.refused() != 0) {
      GTEST_SKIP() << "no lease on " << dir.path() << ": " << std::strerror(lease.refused());
    }
    const Result r = dir.run({"-ft"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(masked(r.out), masked(want.out));
    EXPECT_EQ(leftfiles(dir), want.files);
    EXPECT_TRUE(lease.broken());
  }
}

// An open that waited for a lease returns the file that the name led to
// before the wait, and the holder may remove that file on the break, or put
// another under the name. The name is opened again, as by any open: an
// output is created, or takes the place of the file put there, and the
// table ends under the name; a link to DOSCAR put there is refused, DOSCAR
// left as it is. A DOSCAR put in place of the one leased is the one read,
// and one removed is missing.
TEST(DoscarFile, AnOpenThatWaitedOpensTheNameAgain) {
  const Fixture f;
  const Fixture other = othervalues(f);
  Scratch ref;
  const outcome::Run want = inprocess(ref, {"-ft"}, f.text());
  const outcome::Run wantother = inprocess(ref, {"-ft"}, other.text());
  struct Case {
    std::string what;
    std::string leased;  // the file under the lease
    int type;
    std::function<void(const Scratch&)> onbreak;
    const outcome::Run* want;  // the run's console and files, or nullptr
    std::string err;           // when there are none
  };
  const Case cases[] = {
      {"output removed", "iDOS", F_RDLCK,
       [](const Scratch& dir) { unlink((dir / "iDOS").c_str()); }, &want, ""},
      {"output replaced", "iDOS", F_RDLCK,
       [](const Scratch& dir) {
         dir.write("x", "NEW\n");
         rename((dir / "x").c_str(), (dir / "iDOS").c_str());
       },
       &want, ""},
      {"output made a link to DOSCAR", "iDOS", F_RDLCK,
       [](const Scratch& dir) {
         unlink((dir / "iDOS").c_str());
         link((dir / "DOSCAR").c_str(), (dir / "iDOS").c_str());
       },
       nullptr, "spectal: iDOS: cannot create: it is DOSCAR, the input\n"},
      {"DOSCAR replaced", "DOSCAR", F_WRLCK,
       [](const Scratch& dir) { rename((dir / "DOSCAR.next").c_str(), (dir / "DOSCAR").c_str()); },
       &wantother, ""},
      {"DOSCAR removed", "DOSCAR", F_WRLCK,
       [](const Scratch& dir) { unlink((dir / "DOSCAR").c_str()); }, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    dir.write("DOSCAR", f.text());
    dir.write("DOSCAR.next", other.text());
    dir.write("iDOS", "old\n");
    Lease lease(dir / c.leased, c.type, [&] { c.onbreak(dir); });
    if (lease.refused() != 0) {
      GTEST_SKIP() << "no lease on " << dir.path() << ": " << std::strerror(lease.refused());
    }
    const Result r = dir.run({"-ft"});
    EXPECT_TRUE(lease.broken());
    EXPECT_EQ(r.err, c.err);
    std::map<std::string, std::string> files = leftfiles(dir);
    files.erase("DOSCAR.next");
    if (c.want) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(masked(r.out), masked(c.want->out));
      EXPECT_EQ(files, c.want->files);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    if (c.leased == "iDOS") {
      EXPECT_TRUE(r.out.ends_with(" Creating output file...\n")) << r.out;
      EXPECT_EQ(dir.read("DOSCAR"), f.text());
      EXPECT_EQ(dir.read("iDOS"), f.text());
    } else {
      EXPECT_TRUE(r.out.ends_with(" Error! There is no DOSCAR in current directory\n")) << r.out;
      EXPECT_EQ(files, (std::map<std::string, std::string>{{"iDOS", "old\n"}}));
    }
  }
}

}  // namespace
}  // namespace spectal::test
