/*
 * Wraps open(2): retries on EINTR, and turns a nonblocking open refused with EWOULDBLOCK into a
 * blocking one under the caller's signal mask.
 */
#include "openfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileid.h"

namespace spectal {

namespace {
int openagain(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
}  // namespace

int openfile(const char* path, int flags, mode_t mode, const sigset_t* waitmask) {
  int fd = openagain(path, flags, mode);
  // Only a nonblocking open that failed with EWOULDBLOCK goes on to wait.
  if (fd >= 0 || errno != EWOULDBLOCK || !(flags & O_NONBLOCK)) return fd;
  sigset_t held;
  if (waitmask) sigprocmask(SIG_SETMASK, waitmask, &held);
  fd = openagain(path, flags & ~O_NONBLOCK, mode);
  // Saved so that restoring the signal mask cannot change the errno the caller sees.
  const int err = errno;
  if (waitmask) sigprocmask(SIG_SETMASK, &held, nullptr);
  // Compares the file the path names now with the one just opened.
  if (fd >= 0 && !samefile(namedfile(path), fileid(fd))) {
    ::close(fd);
    return kOpenAgain;
  }
  errno = err;
  return fd;
}

}  // namespace spectal
