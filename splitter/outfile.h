// An output file written in large blocks.
//
// The file is created, or emptied when it exists (keeping its permissions);
// a new file gets read and write for all less the umask. A name that leads
// to DOSCAR, the input, or to the regular file that standard output writes
// into, is refused, and that file stays as it is. A table that is not
// complete is never left under a name: if writing fails part way, or a
// signal ends the run while the file is open (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1 or SIGUSR2; see signals.h), a regular
// file is emptied and its name removed when the name is the file itself
// (not a symbolic link, and no other hard link). A device or a pipe is
// never touched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fileid.h"
#include "inputfile.h"

namespace spectal {

// The path an output name stands for: leading and trailing blanks dropped,
// "~/" replaced by $HOME. Throws a Failure when the name is empty or HOME
// is needed but unset.
std::string outputpath(std::string_view name);

class OutputFile {
 public:
  // Opens `path` for writing; throws a Failure naming it if that fails, or
  // if the file it leads to is `input` or `console` (standard output's file,
  // Console::file).
  OutputFile(std::string path, const InputFile& input, const FileId& console);
  ~OutputFile();  // closes without reporting; call close() to finish
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Room for at least n more bytes at the returned pointer; flushes the
  // buffer to the file first when needed. n must be at most kBlock.
  char* reserve(std::size_t n);
  // Marks n bytes after the last reserve() as written.
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  // Writes what is buffered and closes the file; throws a Failure (after
  // discarding the incomplete file) if any write fails.
  void close();

  static constexpr std::size_t kBlock = std::size_t{1} << 20;

 private:
  void flush();
  [[noreturn]] void fail(int err);

  std::string path_;
  int fd_ = -1;
  FileId file_;  // the file opened, to find it again if close() fails
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

// What became of an incomplete output file.
enum class Discarded { untouched, emptied, removed };

// Empties the regular file open at `fd`, then removes `path` if that name
// is the file itself and its only link. Anything but a regular file stays
// untouched. Async-signal-safe.
Discarded discard(int fd, const char* path);

// Discards the output file being written, if any: for a handler of a
// signal that ends the run. Async-signal-safe.
void discardopenoutput();

}  // namespace spectal
