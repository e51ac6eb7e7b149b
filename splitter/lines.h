// Forward, buffered reading of a text file line by line.
//
// A line ends at a line feed; a carriage return right before it is dropped.
// Bytes after the last line feed are no line: a read that needs them fails
// with the end-of-file diagnostic, which tells that the file ends inside
// the line. Lines are handed out as views into the read buffer, valid until
// the next call. A line longer than the buffer is handed out as its first
// sixteenth of the buffer and its last bytes (64 KiB of the program's 1 MiB;
// the program reads nothing beyond a line's longest DOS row, kLongestRow in
// dosformat.h), so that a line of any length takes no more memory than the
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "failure.h"
#include "fileid.h"

namespace spectal {

// The size of the program's read buffer.
inline constexpr std::size_t kLineBuffer = std::size_t{1} << 20;

// The end-of-file Failure: no line where one was expected.
class EndOfFile : public Failure {
 public:
  EndOfFile(const std::string& what, bool cut) : Failure(what), cut_(cut) {}
  // The file ends inside the line: the bytes after the last line feed.
  bool cut() const { return cut_; }

 private:
  bool cut_;
};

class LineReader {
 public:
  // Reads from an open file descriptor, which the reader closes, through a
  // buffer of `capacity` bytes (tests use small ones to reach every refill).
  LineReader(int fd, std::string name, std::size_t capacity = kLineBuffer);
  // Reads from bytes held in memory (they must outlive the reader).
  LineReader(std::string_view bytes, std::string name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Takes the next line. At the end of the file it throws EndOfFile,
  // naming the file and the line that was expected.
  std::string_view next();
  // Passes over the next line, whatever it holds.
  void skip();
  // Passes over n lines (none when n <= 0).
  void skip(std::int64_t n);

  // The next n bytes, unread, or nullptr when the file has fewer left.
  // For readers that recognise a line of known length in place.
  const char* peek(std::size_t n);
  // Takes the next n bytes as one line (its line feed included), after a
  // peek(n) that showed them to be one.
  void advance(std::size_t n) {
    begin_ += n;
    ++lineno_;
  }

  // Number of the line last taken (0 before the first).
  std::int64_t lineno() const { return lineno_; }
  const std::string& name() const { return name_; }
  // The file being read, as it is now; unknown for bytes in memory.
  FileId identity() const { return fd_ >= 0 ? fileid(fd_) : FileId{}; }

  // Closes the file; further reads see the end of the file.
  void close();
  // Hands the descriptor (-1 for bytes in memory) over to the caller, who
  // closes it; further reads see the end of the file.
  int release();

  // Throws a Failure "<name>, line <lineno><place>: <what>", where place
  // may narrow it down (", columns 12-23").
  [[noreturn]] void fail(std::string_view what, std::string_view place = {}) const;

 private:
  // Makes at least one more byte available; false at the end of the file.
  bool refill();
  // Finds the line feed that ends the current line, refilling as needed.
  // False when there is none: the bytes left (if any) are all the file has.
  bool findline(std::size_t& end);
  // Throws EndOfFile for the next line; `cut` when the file ends inside it.
  [[noreturn]] void endoffile(bool cut);
  // The text of fail().
  std::string message(std::string_view what, std::string_view place = {}) const;

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> owned_;
  std::size_t capacity_ = 0;
  std::size_t kept_ = 0;       // of a line longer than the buffer
  const char* buf_ = nullptr;  // owned_ or the caller's bytes
  std::size_t begin_ = 0;      // first unread byte
  std::size_t end_ = 0;        // one past the last byte read in
  bool eof_ = false;
  std::int64_t lineno_ = 0;
};

// Opens a regular file for reading, without waiting on a FIFO (but waiting
// for another program's lease, openfile.h). Returns an empty pointer when it
// is missing, unreadable or a directory, with the reason in `why` (an errno
// value; EISDIR for a directory); throws a Failure naming it when it is
// anything else that is no regular file.
std::unique_ptr<LineReader> openlines(const char* path, std::string name,
                                      std::size_t capacity = kLineBuffer, int* why = nullptr);

}  // namespace spectal
