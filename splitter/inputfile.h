// DOSCAR as the run read it: the file that no output may be.
//
// The header pass's descriptor stays open until the end of the run. A file
// lives on while a descriptor holds it, so when another program renames a
// new DOSCAR over it, or removes it, its inode number is not handed out
// again to a file created meanwhile (the first output, say), which would
// then pass for the input.
#pragma once

#include <string>

#include "fileid.h"

namespace spectal {

class InputFile {
 public:
  InputFile() = default;
  // Holds `fd` (-1 for bytes held in memory): the file that the name `path`
  // led to, which was `asread` when it was opened.
  InputFile(int fd, const FileId& asread, std::string path);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;

  const FileId& asread() const { return asread_; }

  // Whether `file` is DOSCAR: the file that was read, or the file that the
  // name leads to now (a new DOSCAR that another program has put there).
  bool is(const FileId& file) const;

 private:
  int fd_ = -1;
  FileId asread_;
  std::string path_;
};

}  // namespace spectal
