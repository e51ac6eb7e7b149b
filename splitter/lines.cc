#include "lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dosformat.h"
#include "failure.h"
#include "openfile.h"

namespace spectal {

// 64-bit sizes, inode numbers and times on every target (the build defines
// _FILE_OFFSET_BITS and _TIME_BITS); with 32-bit ones fstat fails on a file
// of 2 GiB or more.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(time_t) == 8);

// Nothing the program reads lies past the longest DOS row in a line: the
// program's buffer keeps that much of a long line.
static_assert(kLineBuffer / 16 >= kLongestRow);

LineReader::LineReader(int fd, std::string name, std::size_t capacity)
    : fd_(fd),
      name_(std::move(name)),
      owned_(new char[capacity]),
      capacity_(capacity),
      kept_(capacity / 16) {
  buf_ = owned_.get();
}

LineReader::LineReader(std::string_view bytes, std::string name)
    : name_(std::move(name)), buf_(bytes.data()), end_(bytes.size()), eof_(true) {}

LineReader::~LineReader() { close(); }

int LineReader::release() {
  const int fd = fd_;
  fd_ = -1;
  close();
  return fd;
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = true;
  begin_ = end_;
}

std::string LineReader::message(std::string_view what, std::string_view place) const {
  return name_ + ", line " + std::to_string(lineno_) + std::string(place) + ": " + printable(what);
}

void LineReader::fail(std::string_view what, std::string_view place) const {
  throw Failure(message(what, place));
}

bool LineReader::refill() {
  if (eof_) return false;
  char* buf = owned_.get();
  if (begin_ > 0) {
    std::memmove(buf, buf + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {  // one line fills the buffer: make room for more
    std::unique_ptr<char[]> bigger(new char[capacity_ * 2]);
    std::memcpy(bigger.get(), buf, end_);
    owned_ = std::move(bigger);
    capacity_ *= 2;
    buf = owned_.get();
    buf_ = buf;
  }
  for (;;) {
    ssize_t got = ::read(fd_, buf + end_, capacity_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    int err = errno;
    eof_ = true;
    throw Failure(name_ + ", line " + std::to_string(lineno_ + 1) +
                  ": read error: " + std::strerror(err));
  }
}

bool LineReader::findline(std::size_t& end) {
  std::size_t scanned = begin_;
  for (;;) {
    // (memchr must not see the null pointer of an empty view, even for 0 bytes.)
    const void* lf = scanned < end_ ? std::memchr(buf_ + scanned, '\n', end_ - scanned) : nullptr;
    if (lf) {
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_);
      return true;
    }
    if (owned_ && end_ - begin_ == capacity_) end_ = begin_ + kept_;  // no line feed in them
    std::size_t offset = end_ - begin_;  // refill moves the unread bytes to the front
    if (!refill()) return false;
    scanned = begin_ + offset;
  }
}

const char* LineReader::peek(std::size_t n) {
  while (end_ - begin_ < n) {
    if (!refill()) return nullptr;
  }
  return buf_ + begin_;
}

// A last piece of the file without a line feed is not a line: VASP ends
// every line with one, so such a piece is a line cut short (a copy or a
// write that did not finish), and reading it would take the missing fields
// for blanks.
void LineReader::endoffile(bool cut) {
  ++lineno_;
  throw EndOfFile(message(cut ? "end of file inside the line (no line feed)" : "end of file"), cut);
}

std::string_view LineReader::next() {
  std::size_t end;
  if (!findline(end)) endoffile(begin_ < end_);
  ++lineno_;
  std::size_t len = end - begin_;
  if (len > 0 && buf_[begin_ + len - 1] == '\r') --len;
  std::string_view line(buf_ + begin_, len);
  begin_ = end + 1;
  return line;
}

// A line passed over is never looked at: its bytes are dropped as they are
// scanned, so that a line of any length takes no more than the buffer.
void LineReader::skip() {
  bool any = false;  // a byte of the line has been seen
  for (;;) {
    const void* lf = begin_ < end_ ? std::memchr(buf_ + begin_, '\n', end_ - begin_) : nullptr;
    if (lf) {
      begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_) + 1;
      ++lineno_;
      return;
    }
    any = any || end_ > begin_;
    begin_ = end_;
    if (!refill()) endoffile(any);
  }
}

void LineReader::skip(std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) skip();
}

namespace {

const char* filekind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

[[noreturn]] void notregular(const std::string& name, mode_t mode) {
  throw Failure(name + ": not a regular file (" + filekind(mode) + ")");
}

}  // namespace

// Without O_NONBLOCK the open of a FIFO would wait for a writer; the file
// is read twice from its first line, which only a regular file allows.
std::unique_ptr<LineReader> openlines(const char* path, std::string name, std::size_t capacity,
                                      int* why) {
  int unused;
  int& reason = why ? *why : unused;
  int fd;
  do {
    fd = openfile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd == kOpenAgain);
  struct stat st;
  if (fd < 0) {
    reason = errno;
    // A socket cannot be opened at all (ENXIO).
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      notregular(name, st.st_mode);
    }
    return nullptr;
  }
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || S_ISDIR(st.st_mode)) {
    reason = stated ? EISDIR : errno;
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    notregular(name, st.st_mode);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<LineReader>(fd, std::move(name), capacity);
}

}  // namespace spectal
