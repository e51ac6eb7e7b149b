#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "failure.h"

namespace spectal {

std::string outputpath(std::string_view name) {
  std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos)
    throw Failure("cannot create an output file: the name is empty");
  name = name.substr(first, name.find_last_not_of(' ') + 1 - first);
  if (name.size() >= 2 && name[0] == '~' && name[1] == '/') {
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw Failure(std::string(name) + ": cannot create: HOME is not set");
    return std::string(home) + std::string(name.substr(1));
  }
  return std::string(name);
}

// The buffer comes first: a file once opened has been emptied, and must not
// be left so because memory ran out.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), buf_(new char[kBlock]) {
  do {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw Failure(path_ + ": cannot create: " + std::strerror(errno));
  struct stat st;
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

char* OutputFile::reserve(std::size_t n) {
  if (kBlock - used_ < n) flush();
  return buf_.get() + used_;
}

void OutputFile::flush() {
  const char* p = buf_.get();
  std::size_t left = used_;
  while (left > 0) {
    ssize_t put = ::write(fd_, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    p += put;
    left -= static_cast<std::size_t>(put);
  }
  used_ = 0;
}

void OutputFile::close() {
  flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
}

void OutputFile::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::string what = path_ + ": write failed: " + std::strerror(err);
  if (regular_ && ::unlink(path_.c_str()) == 0) what += " (incomplete file removed)";
  throw Failure(what);
}

}  // namespace spectal
