// What tells one file from another, and whether it has changed: the device
// and inode name the file itself (whatever links led to it), the size and
// the modification time tell a rewrite.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace spectal {

struct FileId {
  bool known = false;  // false for bytes held in memory, or when fstat failed
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime = {};
};

inline FileId fileid(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

inline FileId fileid(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? fileid(st) : FileId{};
}

// The file that the name leads to now (through any symbolic links), told
// without opening it; unknown when it leads nowhere.
inline FileId namedfile(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 ? fileid(st) : FileId{};
}

// The same file: same device and inode.
inline bool samefile(const FileId& a, const FileId& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino;
}

// The same file with the same size and modification time; two unknown
// identities (bytes in memory) count as unchanged.
inline bool unchanged(const FileId& a, const FileId& b) {
  if (!a.known || !b.known) return a.known == b.known;
  return samefile(a, b) && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

}  // namespace spectal
