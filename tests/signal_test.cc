// Signals during a run: a write that the file-size limit or a vanished
// reader stops is a failed write like any other, and a run ended by
// SIGINT, SIGTERM or SIGHUP leaves no incomplete table behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  EXPECT_EQ(r.err, "spectal: standard output: write failed\n");
  EXPECT_EQ(r.status, 1);
}

// A signal that ends the run while -fa writes: the files written before it
// stay, whole; the one being written is removed; the run ends by that
// signal. The signal is sent once the third file exists.
TEST(Signals, EndingSignalLeavesOnlyCompleteFiles) {
  Fixture f;
  f.natom = 64;
  f.nedos = 1001;
  f.npcol = 9;  // 120 kB a file
  Scratch ref;
  ref.write("DOSCAR", f.text());
  ASSERT_EQ(ref.run({"-fa"}).status, 0);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Scratch dir;
    dir.write("DOSCAR", f.text());
    std::unique_ptr<Started> run = dir.start({"-fa"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!dir.exists("iLDOS003") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    run->kill(sig);
    const Result r = run->wait();
    EXPECT_EQ(r.signal, sig) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> files = dir.files();
    ASSERT_GE(files.size(), 3u);  // DOSCAR, iLDOS001, iLDOS002 at least
    EXPECT_LT(files.size(), 65u);
    for (const std::string& name : files) {
      EXPECT_EQ(dir.read(name), ref.read(name)) << name;
    }
  }
}

}  // namespace
}  // namespace spectal::test
