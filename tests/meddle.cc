// Preloaded into spectal by some end-to-end tests, to do at the worst
// moment what another program in the same directory might do. Told what to
// do by environment variables:
//
//  SPECTAL_MEDDLE_FIFO=remove|replace
//      When an open without waiting finds an output FIFO without a reader
//      (ENXIO), the FIFO is removed, or replaced by a regular file holding
//      "someone else's\n", before the open returns.
//  SPECTAL_MEDDLE_DOSCAR=replace|rewrite|during
//      DOSCAR gets the content of DOSCAR.next: renamed over it (a new file)
//      or written into it (the same file) right before DOSCAR is opened for
//      reading a second time; or written into it right after the first read
//      from that second opening.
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

int doscaropens = 0;
int seconddoscar = -1;  // the descriptor of the second opening

int meddledopen(OpenFn real, const char* path, int flags, mode_t mode) {
  const bool doscar = strcmp(path, "DOSCAR") == 0 && (flags & O_ACCMODE) == O_RDONLY;
  if (doscar && ++doscaropens == 2) {
    if (asked("SPECTAL_MEDDLE_DOSCAR", "replace")) rename("DOSCAR.next", "DOSCAR");
    if (asked("SPECTAL_MEDDLE_DOSCAR", "rewrite")) rewritedoscar();
  }
  const int fd = real(path, flags, mode);
  const int err = errno;
  if (doscar && doscaropens == 2) seconddoscar = fd;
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

mode_t modeof(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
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
  const ssize_t got = real(fd, buf, n);
  if (fd == seconddoscar && got > 0 && asked("SPECTAL_MEDDLE_DOSCAR", "during")) {
    seconddoscar = -1;
    const int err = errno;
    rewritedoscar();
    errno = err;
  }
  return got;
}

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
