// Signals during a run: a write that the file-size limit or a vanished
// reader stops is a failed write like any other, and a run ended by a
// signal leaves no incomplete table behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "program.h"

namespace spectal::test {
namespace {

// 5000 rows of the total DOS: 180 kB, more than a pipe holds.
Fixture longfixture() {
  Fixture f;
  f.nedos = 5000;
  return f;
}

TEST(Signals, FileSizeLimitIsAFailedWrite) {
  Scratch dir;
  dir.write("DOSCAR", longfixture().text());
  Options opt;
  opt.filesize_limit = 9 << 10;  // ulimit -f 9
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-t"}, std::vector<std::string>{"-fa", "out"}}) {
    const Result r = dir.run(args, opt);
    const std::string name = args.size() == 1 ? "iDOS" : "out001";
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err,
              "spectal: " + name + ": write failed: File too large (incomplete file removed)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
  }
}

// An output FIFO whose reader takes a little and goes: the write fails with
// a diagnostic; the FIFO itself is left alone. Standard output in the same
// case is the failed standard-output write.
TEST(Signals, BrokenPipeIsAFailedWrite) {
  Scratch dir;
  dir.write("DOSCAR", longfixture().text());
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::unique_ptr<Started> run = dir.start({"-t", "fifo"});
  {
    const int fd = open((dir / "fifo").c_str(), O_RDONLY);  // waits for the writer
    ASSERT_GE(fd, 0);
    char buf[100];
    EXPECT_EQ(read(fd, buf, sizeof buf), 100);
    close(fd);
  }
  Result r = run->wait();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "spectal: fifo: write failed: Broken pipe\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOSCAR", "fifo"}));

  Options opt;
  opt.out = Stdout::brokenpipe;
  r = dir.run({"-t"}, opt);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "spectal: standard output: write failed: Broken pipe\n");
  EXPECT_EQ(r.status, 1);
}

// 64 atoms, 120 kB a file in -fa: a run takes long enough to be stopped.
Fixture manyatoms() {
  Fixture f;
  f.natom = 64;
  f.nedos = 1001;
  f.npcol = 9;
  return f;
}

// Starts -fa in `dir` and sends `sig` once the third file exists.
Result signalled(const Scratch& dir, int sig, const Options& opt = {}) {
  std::unique_ptr<Started> run = dir.start({"-fa"}, opt);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!dir.exists("iLDOS003") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  run->kill(sig);
  return run->wait();
}

// Every file left is one that a full run writes, and the same.
void expectcomplete(const Scratch& dir, const Scratch& ref) {
  const std::vector<std::string> all = ref.files();
  for (const std::string& name : dir.files()) {
    if (std::find(all.begin(), all.end(), name) == all.end()) {
      ADD_FAILURE() << name << ": not a file of a full run";  // a core file, say
      continue;
    }
    const std::string got = dir.read(name), full = ref.read(name);
    EXPECT_TRUE(got == full) << name << ": " << got.size() << " bytes, a full run's "
                             << full.size();
  }
}

// A signal that ends the run while -fa writes: the files written before it
// stay, whole; the one being written is removed; the run ends by that
// signal.
TEST(Signals, EndingSignalLeavesOnlyCompleteFiles) {
  Scratch ref;
  ref.write("DOSCAR", manyatoms().text());
  ASSERT_EQ(ref.run({"-fa"}).status, 0);
  for (const int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    Scratch dir;
    dir.write("DOSCAR", manyatoms().text());
    const Result r = signalled(dir, sig);
    EXPECT_EQ(r.signal, sig) << r.err;
    EXPECT_EQ(r.err, endnotice(sig));
    const std::size_t left = dir.files().size();
    ASSERT_GE(left, 3u);  // DOSCAR, iLDOS001, iLDOS002 at least
    EXPECT_LT(left, 65u);
    expectcomplete(dir, ref);
  }
}

// A signal ignored by whoever started the run (a background job of a
// non-interactive shell ignores SIGQUIT) stays ignored: the run completes.
TEST(Signals, IgnoredSignalStaysIgnored) {
  Scratch ref;
  ref.write("DOSCAR", manyatoms().text());
  ASSERT_EQ(ref.run({"-fa"}).status, 0);
  Scratch dir;
  dir.write("DOSCAR", manyatoms().text());
  Options opt;
  opt.ignoredsignals = {SIGQUIT};
  const Result r = signalled(dir, SIGQUIT, opt);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.files(), ref.files());
  expectcomplete(dir, ref);
}

}  // namespace
}  // namespace spectal::test
