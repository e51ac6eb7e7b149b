#include "outfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "failure.h"
#include "fields.h"
#include "openfile.h"

namespace spectal {

namespace {

// The output file being written, for a signal handler: its path is set
// before the file is opened, its descriptor right after, and both are
// cleared before the complete file is closed.
std::atomic<const char*> openpath{nullptr};
std::atomic<int> openfd{-1};
static_assert(std::atomic<const char*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

void forget() {
  openfd = -1;
  openpath = nullptr;
}

}  // namespace

std::string outputpath(std::string_view name) {
  std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos)
    throw Failure("cannot create an output file: the name is empty");
  name = trimblanks(name.substr(first));
  if (name.size() >= 2 && name[0] == '~' && name[1] == '/') {
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw Failure(std::string(name) + ": cannot create: HOME is not set");
    return std::string(home) + std::string(name.substr(1));
  }
  return std::string(name);
}

Discarded discard(int fd, const char* path) {
  struct stat file;
  if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return Discarded::untouched;
  const bool emptied = ::ftruncate(fd, 0) == 0;
  // A symbolic link or another hard link would keep the file under a name
  // of its own: then the name stays, and the file is only emptied.
  struct stat name;
  if (file.st_nlink == 1 && ::lstat(path, &name) == 0 && S_ISREG(name.st_mode) &&
      name.st_dev == file.st_dev && name.st_ino == file.st_ino && ::unlink(path) == 0) {
    return Discarded::removed;
  }
  return emptied ? Discarded::emptied : Discarded::untouched;
}

void discardopenoutput() {
  const char* path = openpath;
  const int fd = openfd;
  if (path && fd >= 0) discard(fd, path);
}

namespace {

constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

[[noreturn]] void cannotcreate(const char* path, const std::string& why) {
  forget();
  throw Failure(std::string(path) + ": cannot create: " + why);
}

[[noreturn]] void cannotcreate(const char* path, int err) {
  cannotcreate(path, std::string(std::strerror(err)));
}

// Why `file` may not be an output, or nullptr. DOSCAR would be lost. The
// account on standard output and a table written into one file through two
// descriptors, at two offsets, would each overwrite the other.
const char* forbidden(const FileId& file, const InputFile& input, const FileId& console) {
  if (input.is(file)) return "it is DOSCAR, the input";
  if (samefile(file, console)) return "it is standard output";
  return nullptr;
}

// Opens the file that the name leads to for writing, creating it when there
// is none. `created`: this open made the file, which is then neither DOSCAR
// as read (held open, its inode number is not handed out again), nor a
// DOSCAR that another program put in place, nor standard output (held open
// too). An open that waits for another program's lease waits with the
// signal mask `waitmask`, and may return kOpenAgain (openfile.h).
int openorcreate(const char* path, bool& created, const sigset_t& waitmask) {
  created = false;
  int fd = openfile(path, kWriteFlags, 0, &waitmask);
  if (fd >= 0 || fd == kOpenAgain || errno != ENOENT) return fd;
  fd = openfile(path, kWriteFlags | O_CREAT | O_EXCL, 0666, &waitmask);
  created = fd >= 0;
  if (fd >= 0 || fd == kOpenAgain || errno != EEXIST) return fd;
  // A symbolic link to nothing (which O_EXCL refuses to follow), or a file
  // that another program has just made.
  return openfile(path, kWriteFlags | O_CREAT, 0666, &waitmask);
}

// Opens an output file so that a signal handler never finds it open but not
// recorded, and so that neither DOSCAR nor standard output is emptied. A
// name that leads to either is refused before any open: DOSCAR is then
// never opened for writing, which would tell every watcher of the file that
// it was written, and fail with the wrong reason when DOSCAR may not be
// written. Then, with signals held (a signal that comes meanwhile waits
// until openfd is set), the file is opened without O_TRUNC, told apart from
// both again (another program may have put a link there meanwhile),
// emptied when it holds anything, and recorded. A FIFO without a reader
// fails that open at once (ENXIO: the open may not wait with signals held);
// it is opened again, waiting for its reader, and needs no record, since a
// FIFO is never discarded. That waiting open takes a FIFO only: if the name
// is no FIFO by then (removed or replaced by another program), the recorded
// open comes again. An open that waits for another program's lease lets
// signals through while it waits: until it returns, nothing is open, and
// nothing has been emptied; if the name no longer leads to the file it
// found, every step comes again. `opened` is the file returned.
int openoutput(const char* path, const InputFile& input, const FileId& console, FileId& opened) {
  for (;;) {
    if (const char* why = forbidden(namedfile(path), input, console)) cannotcreate(path, why);
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    bool created;
    int fd = openorcreate(path, created, old);
    int err = errno;
    const char* refused = nullptr;
    // Only a file that holds bytes is emptied: on ext4, emptying even an
    // empty file makes its close start writing it to disk (auto_da_alloc).
    if (fd >= 0) {
      struct stat st;
      bool kept = false;
      if (::fstat(fd, &st) != 0) {
        err = errno;
      } else if (!created && (refused = forbidden(fileid(st), input, console)) != nullptr) {
        // opened without emptying: left as it is
      } else if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        err = errno;
      } else {
        opened = fileid(st);
        kept = true;
      }
      if (!kept) {
        ::close(fd);
        fd = -1;
      }
    }
    openfd = fd;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (refused) cannotcreate(path, refused);
    if (fd == kOpenAgain) continue;
    if (err != ENXIO) cannotcreate(path, err);
    const int waited = openfile(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (waited < 0) {
      if (errno != ENOENT) cannotcreate(path, errno);
      continue;  // the name is gone: create it, recorded
    }
    struct stat st;
    if (::fstat(waited, &st) == 0 && S_ISFIFO(st.st_mode)) {
      opened = fileid(st);
      return waited;
    }
    ::close(waited);
  }
}

}  // namespace

// The buffer comes first: a file once opened may have been emptied, and
// must not be left so because memory ran out.
OutputFile::OutputFile(std::string path, const InputFile& input, const FileId& console)
    : path_(std::move(path)), buf_(new char[kBlock]) {
  openpath = path_.c_str();
  fd_ = openoutput(path_.c_str(), input, console, file_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    forget();
    ::close(fd_);
  }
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
  const int fd = fd_;
  fd_ = -1;
  forget();  // every byte is written: from here on the file is complete
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    // The data may be lost after all: find the file again to discard it.
    fd_ = openfile(path_.c_str(), kWriteFlags);
    if (fd_ >= 0 && !samefile(fileid(fd_), file_)) {
      ::close(fd_);
      fd_ = -1;
    }
    fail(err);
  }
}

void OutputFile::fail(int err) {
  std::string what = path_ + ": write failed: " + std::strerror(err);
  switch (discard(fd_, path_.c_str())) {
    case Discarded::removed: what += " (incomplete file removed)"; break;
    case Discarded::emptied: what += " (incomplete file emptied)"; break;
    case Discarded::untouched: break;
  }
  forget();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw Failure(what);
}

}  // namespace spectal
