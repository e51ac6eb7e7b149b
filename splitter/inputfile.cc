/*
 * Owns the descriptor DOSCAR was read through, closing it when the object dies or is overwritten
 * by a move, and tells whether a file is that input.
 */
#include "inputfile.h"

#include <unistd.h>

#include <utility>

namespace spectal {

InputFile::InputFile(int fd, const FileId& asread, std::string path)
    : fd_(fd), asread_(asread), path_(std::move(path)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), asread_(other.asread_), path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    asread_ = other.asread_;
    path_ = std::move(other.path_);
  }
  return *this;
}

bool InputFile::is(const FileId& file) const {
  // An empty path skips the lookup by name.
  return samefile(file, asread_) || (!path_.empty() && samefile(file, namedfile(path_.c_str())));
}

}  // namespace spectal
