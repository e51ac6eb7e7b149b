#include "lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"

namespace spectal {
namespace {

// Every line of `bytes`, then the message that ended the reading.
std::vector<std::string> alllines(std::string_view bytes) {
  LineReader in(bytes, "F");
  std::vector<std::string> lines;
  for (;;) {
    try {
      lines.emplace_back(in.next());
    } catch (const Failure& f) {
      lines.push_back(f.what());
      return lines;
    }
  }
}

TEST(LineReader, LineEnds) {
  using L = std::vector<std::string>;
  const std::string eof1 = "F, line 1: end of file", eof2 = "F, line 2: end of file";
  const std::string cut2 = "F, line 2: end of file inside the line (no line feed)";
  EXPECT_EQ(alllines(std::string_view{}), L{eof1});  // no bytes, not even a buffer
  EXPECT_EQ(alllines(""), L{eof1});
  EXPECT_EQ(alllines("\n"), (L{"", eof2}));
  EXPECT_EQ(alllines("a\nb\n"), (L{"a", "b", "F, line 3: end of file"}));
  EXPECT_EQ(alllines("a\r\nb\r\n"),
            (L{"a", "b", "F, line 3: end of file"}));  // CR before LF dropped
  EXPECT_EQ(alllines("a\rb\n\r\r\n"),
            (L{"a\rb", "\r", "F, line 3: end of file"}));  // only that one
  EXPECT_EQ(alllines(std::string("a\0b\n", 4)), (L{std::string("a\0b", 3), eof2}));
  // Bytes after the last line feed are a line cut short, not a line.
  EXPECT_EQ(alllines("a\nlast"), (L{"a", cut2}));
  EXPECT_EQ(alllines("a\n\r"), (L{"a", cut2}));
}

TEST(LineReader, SkipEnds) {
  struct Case {
    std::string_view bytes;
    std::int64_t lines;  // lines to pass over
    std::string end;     // the message, or "" when they are there
  };
  const Case cases[] = {
      {std::string_view{}, 1, "F, line 1: end of file"},
      {"", 0, ""},
      {"a\n\n", 2, ""},
      {"a\n\n", 3, "F, line 3: end of file"},
      {"a\nb", 2, "F, line 2: end of file inside the line (no line feed)"},
  };
  for (const Case& c : cases) {
    LineReader in(c.bytes, "F");
    std::string end;
    try {
      in.skip(c.lines);
    } catch (const Failure& f) {
      end = f.what();
    }
    EXPECT_EQ(end, c.end) << c.lines;
  }
}

// A file read through the descriptor path, with lines longer than the
// buffer and lines that straddle refills.
TEST(LineReader, FileLongerThanTheBuffer) {
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 30000; ++i) {
    expected.push_back(std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i));
  }
  expected.push_back(std::string(64u << 10, 'L'));  // 64 KiB in one line: kept whole
  expected.push_back("end");
  for (const auto& l : expected) content += l + "\n";
  char path[] = "/tmp/spectal-lines-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
  std::unique_ptr<LineReader> in = openlines(path, "F");
  ASSERT_TRUE(in);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(in->next(), expected[i]) << i;
    ASSERT_EQ(in->lineno(), static_cast<std::int64_t>(i + 1));
  }
  EXPECT_THROW(in->next(), Failure);
  unlink(path);

  // A line of 3 MiB keeps its first 64 KiB and its end, and takes no more
  // memory than the buffer; the lines after it are whole.
  std::string huge = std::string(64u << 10, 'a') + std::string(3u << 20, 'b') + "end\r\nnext\n";
  LineReader mem(huge, "F");  // held in memory: handed out whole
  EXPECT_EQ(mem.next().size(), huge.size() - 7);
  char path2[] = "/tmp/spectal-lines-XXXXXX";
  fd = mkstemp(path2);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, huge.data(), huge.size()), static_cast<ssize_t>(huge.size()));
  close(fd);
  in = openlines(path2, "F");
  std::string_view line = in->next();
  EXPECT_EQ(line.substr(0, 64u << 10), std::string(64u << 10, 'a'));
  EXPECT_LT(line.size(), std::size_t{2} << 20);
  EXPECT_TRUE(line.ends_with("bend")) << line.substr(line.size() - 8);
  EXPECT_EQ(in->next(), "next");
  unlink(path2);
  // Why a file cannot be opened: gone, or a directory, which is no file to
  // read.
  int why = 0;
  EXPECT_FALSE(openlines(path, "F", kLineBuffer, &why));
  EXPECT_EQ(why, ENOENT);
  EXPECT_FALSE(openlines("/tmp", "F", kLineBuffer, &why));
  EXPECT_EQ(why, EISDIR);
}

// A temporary file that holds `content`, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    const int fd = mkstemp(path_);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  ~TempFile() { unlink(path_); }
  const char* path() const { return path_; }

 private:
  char path_[32] = "/tmp/spectal-lines-XXXXXX";
};

// Through buffers of every small size, lines of every length around them:
// a line that fits in the buffer with its line feed comes whole; a longer
// one as its first capacity / 16 bytes and an end of it, shorter than the
// buffer. Lines passed over, peeks past the buffer (which double it as
// often as they need), the line numbers and the end of the file hold at
// every refill.
TEST(LineReader, SmallBuffersReachEveryBoundary) {
  std::vector<std::string> lines;
  for (std::size_t len = 0; len <= 40; ++len) {
    std::string line;
    for (std::size_t i = 0; i < len; ++i) line += static_cast<char>('a' + (len * 7 + i) % 26);
    lines.push_back(line);
    lines.push_back("\r" + line.substr(0, len % 5) + "\r");  // and a short one
  }
  std::string content;
  for (const std::string& line : lines) content += line + "\n";
  const TempFile file(content);
  for (std::size_t capacity = 1; capacity <= 44; ++capacity) {
    SCOPED_TRACE("buffer of " + std::to_string(capacity));
    std::unique_ptr<LineReader> in = openlines(file.path(), "F", capacity);
    ASSERT_TRUE(in);
    const std::size_t kept = capacity / 16;
    std::size_t buffer = capacity;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string want = lines[i];
      if (!want.empty() && want.back() == '\r') want.pop_back();
      if (i % 7 == 3) {
        in->skip();
      } else if (i % 7 == 5) {  // a peek may reach past the buffer
        const std::size_t n = lines[i].size() + 1;
        const char* p = in->peek(n);
        ASSERT_TRUE(p);
        ASSERT_EQ(std::string(p, n), lines[i] + "\n") << i;
        in->advance(n);
        while (buffer < n) buffer *= 2;
      } else if (lines[i].size() + 1 <= buffer) {
        ASSERT_EQ(in->next(), want) << i;
      } else {
        const std::string got(in->next());
        ASSERT_LT(got.size(), buffer) << i;
        ASSERT_GE(got.size(), kept) << i;
        EXPECT_EQ(got.substr(0, kept), want.substr(0, kept)) << i;
        EXPECT_TRUE(want.ends_with(got.substr(kept))) << i << ": " << got;
      }
      ASSERT_EQ(in->lineno(), static_cast<std::int64_t>(i + 1));
    }
    try {
      in->next();
      ADD_FAILURE() << "a line after the last";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()),
                "F, line " + std::to_string(lines.size() + 1) + ": end of file");
    }
  }
}

// Anything else that is no regular file is named, at once: a FIFO would
// block the open, a device would never end.
TEST(LineReader, OnlyRegularFilesAreOpened) {
  char dir[] = "/tmp/spectal-lines-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "F: not a regular file (a FIFO)"},
      {"/dev/zero", "F: not a regular file (a character device)"},
  };
  for (const auto& [path, what] : cases) {
    try {
      openlines(path.c_str(), "F");
      ADD_FAILURE() << path << " opened";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), what);
    }
  }
  unlink(fifo.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace spectal
