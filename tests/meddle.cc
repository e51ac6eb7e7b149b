// Preloaded into spectal by some end-to-end tests, to do at the worst
// moment what another program in the same directory might do. Told what to
// do by environment variables:
//
//  SPECTAL_MEDDLE_FIFO=remove|replace
//      When an open without waiting finds an output FIFO without a reader
//      (ENXIO), the FIFO is removed, or replaced by a regular file holding
//      "someone else's\n", before the open returns.
//  SPECTAL_MEDDLE_DOSCAR=replace|rewrite|during|replace-opened|arrive
//      DOSCAR gets the content of DOSCAR.next: renamed over it (a new file)
//      or written into it (the same file) right before DOSCAR is opened for
//      reading a second time; written into it right after the first read
//      from that second opening; or renamed over it right after that
//      opening. With arrive, DOSCAR is renamed to DOSCAR.old right after
//      that opening, and DOSCAR.next to DOSCAR right before the first open
//      for writing.
//  SPECTAL_MEDDLE_DOSCAR=header-before|header-during
//      DOSCAR.next is written into DOSCAR right before the first read from
//      its first opening for reading, or right after that read.
//  SPECTAL_MEDDLE_DOSCAR=remove|directory|unreadable
//      Right before DOSCAR is opened for reading a second time, it is
//      removed, or renamed to DOSCAR.old and a directory made in its place;
//      or that open fails with EACCES, as for a user who may not read the
//      file (root may read any).
//  SPECTAL_MEDDLE_DOSCAR_READONLY=1
//      An open for writing of the file that DOSCAR names fails with EROFS,
//      as on a read-only file system.
//  SPECTAL_MEDDLE_NOTE_EMPTY_TRUNCATE=1
//      An ftruncate of a regular file that holds no byte is noted on
//      standard error.
//  SPECTAL_MEDDLE_RAISE=<signal number>
//      The signal is raised right after the first write into a regular file.

// Both open and open64 are defined here: without the build's 64-bit file
// interfaces, which would make every open an open64.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using TruncateFn = int (*)(int, off64_t);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

bool asked(const char* var, const char* what) {
  const char* v = getenv(var);
  return v && strcmp(v, what) == 0;
}

// Writes DOSCAR.next into DOSCAR, keeping DOSCAR's inode.
void rewritedoscar() {
  static OpenFn realopen = next<OpenFn>("open");
  static ReadFn realread = next<ReadFn>("read");
  static WriteFn realwrite = next<WriteFn>("write");
  const int from = realopen("DOSCAR.next", O_RDONLY);
  const int to = realopen("DOSCAR", O_WRONLY | O_TRUNC);
  char buf[65536];
  for (ssize_t n; (n = realread(from, buf, sizeof buf)) > 0;) realwrite(to, buf, n);
  close(from);
  close(to);
}

// Whether `path` leads to the file that DOSCAR names.
bool isdoscar(const char* path) {
  struct stat64 a, b;
  return stat64(path, &a) == 0 && stat64("DOSCAR", &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

int doscaropens = 0;
int firstdoscar = -1;   // the descriptor of the first opening
int seconddoscar = -1;  // the descriptor of the second opening
bool written = false;   // a file has been opened for writing

int meddledopen(OpenFn real, const char* path, int flags, mode_t mode) {
  const bool doscar = strcmp(path, "DOSCAR") == 0 && (flags & O_ACCMODE) == O_RDONLY;
  const bool forwriting = (flags & O_ACCMODE) != O_RDONLY;
  if (doscar && ++doscaropens == 2) {
    if (asked("SPECTAL_MEDDLE_DOSCAR", "replace")) rename("DOSCAR.next", "DOSCAR");
    if (asked("SPECTAL_MEDDLE_DOSCAR", "rewrite")) rewritedoscar();
    if (asked("SPECTAL_MEDDLE_DOSCAR", "remove")) unlink("DOSCAR");
    if (asked("SPECTAL_MEDDLE_DOSCAR", "directory")) {
      rename("DOSCAR", "DOSCAR.old");
      mkdir("DOSCAR", 0755);
    }
    if (asked("SPECTAL_MEDDLE_DOSCAR", "unreadable")) {
      errno = EACCES;
      return -1;
    }
  }
  if (forwriting && !written) {
    written = true;
    if (asked("SPECTAL_MEDDLE_DOSCAR", "arrive")) rename("DOSCAR.next", "DOSCAR");
  }
  if (forwriting && getenv("SPECTAL_MEDDLE_DOSCAR_READONLY") && isdoscar(path)) {
    errno = EROFS;
    return -1;
  }
  const int fd = real(path, flags, mode);
  const int err = errno;
  if (doscar && doscaropens == 1) firstdoscar = fd;
  if (doscar && doscaropens == 2) {
    seconddoscar = fd;
    if (asked("SPECTAL_MEDDLE_DOSCAR", "replace-opened")) rename("DOSCAR.next", "DOSCAR");
    if (asked("SPECTAL_MEDDLE_DOSCAR", "arrive")) rename("DOSCAR", "DOSCAR.old");
  }
  if (fd < 0 && err == ENXIO && (flags & O_NONBLOCK)) {
    if (asked("SPECTAL_MEDDLE_FIFO", "remove") || asked("SPECTAL_MEDDLE_FIFO", "replace")) {
      unlink(path);
    }
    if (asked("SPECTAL_MEDDLE_FIFO", "replace")) {
      const int other = real(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
      static WriteFn realwrite = next<WriteFn>("write");
      realwrite(other, "someone else's\n", 15);
      close(other);
    }
  }
  errno = err;
  return fd;
}

// After the first read that got bytes from the opening `watched`, writes
// DOSCAR.next into DOSCAR, once, when SPECTAL_MEDDLE_DOSCAR asks for `what`.
void rewriteafterread(int& watched, int fd, ssize_t got, const char* what) {
  if (fd != watched || got <= 0 || !asked("SPECTAL_MEDDLE_DOSCAR", what)) return;
  watched = -1;
  const int err = errno;
  rewritedoscar();
  errno = err;
}

mode_t modeof(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// Looked up when the library is loaded: the program's signal handler calls
// ftruncate, and dlsym is not async-signal-safe.
const TruncateFn realtruncate = next<TruncateFn>("ftruncate64");

int meddledtruncate(int fd, off64_t length) {
  struct stat64 st;
  if (getenv("SPECTAL_MEDDLE_NOTE_EMPTY_TRUNCATE") && fstat64(fd, &st) == 0 &&
      S_ISREG(st.st_mode) && st.st_size == 0) {
    static WriteFn realwrite = next<WriteFn>("write");
    static const char note[] = "meddle: ftruncate of an empty file\n";
    realwrite(2, note, sizeof note - 1);
  }
  return realtruncate(fd, length);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static OpenFn real = next<OpenFn>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = modeof(flags, ap);
  va_end(ap);
  return meddledopen(real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static OpenFn real = next<OpenFn>("open64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = modeof(flags, ap);
  va_end(ap);
  return meddledopen(real, path, flags, mode);
}

ssize_t read(int fd, void* buf, size_t n) {
  static ReadFn real = next<ReadFn>("read");
  if (fd == firstdoscar && asked("SPECTAL_MEDDLE_DOSCAR", "header-before")) {
    firstdoscar = -1;
    rewritedoscar();
  }
  const ssize_t got = real(fd, buf, n);
  rewriteafterread(firstdoscar, fd, got, "header-during");
  rewriteafterread(seconddoscar, fd, got, "during");
  return got;
}

int ftruncate(int fd, off_t length) { return meddledtruncate(fd, length); }

int ftruncate64(int fd, off64_t length) { return meddledtruncate(fd, length); }

ssize_t write(int fd, const void* buf, size_t n) {
  static WriteFn real = next<WriteFn>("write");
  static bool raised = false;
  const ssize_t put = real(fd, buf, n);
  struct stat st;
  const char* sig = getenv("SPECTAL_MEDDLE_RAISE");
  if (sig && !raised && put > 0 && fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    raised = true;
    raise(atoi(sig));
  }
  return put;
}
}
