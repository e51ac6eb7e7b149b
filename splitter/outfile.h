// An output file written in large blocks.
//
// The file is created, or emptied when it exists (keeping its permissions);
// a new file gets read and write for all less the umask. If writing fails
// part way, a regular file is removed so that no truncated table is left
// behind; a device or a pipe is never removed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace spectal {

// The path an output name stands for: leading and trailing blanks dropped,
// "~/" replaced by $HOME. Throws a Failure when the name is empty or HOME
// is needed but unset.
std::string outputpath(std::string_view name);

class OutputFile {
 public:
  // Opens `path` for writing; throws a Failure naming it if that fails.
  explicit OutputFile(std::string path);
  ~OutputFile();  // closes without reporting; call close() to finish
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Room for at least n more bytes at the returned pointer; flushes the
  // buffer to the file first when needed. n must be at most kBlock.
  char* reserve(std::size_t n);
  // Marks n bytes after the last reserve() as written.
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  // Writes what is buffered and closes the file; throws a Failure (after
  // removing a regular file) if any write fails.
  void close();

  static constexpr std::size_t kBlock = std::size_t{1} << 20;

 private:
  void flush();
  [[noreturn]] void fail(int err);

  std::string path_;
  int fd_ = -1;
  bool regular_ = false;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

}  // namespace spectal
