// The console: every message on standard output is one blank, the text and
// a line feed. Also the banner, the help text and the error blocks.
#pragma once

#include <cstdio>
#include <string_view>

#include "fileid.h"

namespace spectal {

class Console {
 public:
  explicit Console(std::FILE* out);
  // " " + text + "\n"
  void line(std::string_view text);
  // Several texts joined into one console line.
  void line(std::string_view a, std::string_view b);
  // An empty line: a line feed alone.
  void empty();
  // Characters as they stand (for lines built of fields).
  void raw(std::string_view chars);

  // Why the first write that failed did (an errno value), or 0. A run goes
  // on when its console cannot be written: the tables are what it is for.
  int writeerror() const { return error_; }

  // The regular file that the console writes into, as it was when the run
  // began; unknown for anything else (a terminal, a pipe, a device, bytes in
  // memory, a closed descriptor, which DOSCAR may take later).
  const FileId& file() const { return file_; }

 private:
  std::FILE* out_;
  int error_ = 0;
  FileId file_;
};

void banner(Console& con);
void help(Console& con);

// The error blocks, one per reason.
void noarg(Console& con);       // "No input argument found"
void wrongarg(Console& con);    // "Wrong input argument(s)"
void manarg(Console& con);      // "Too many input argument(s)"
void noatom(Console& con);      // "No atom specified"
void fewarg(Console& con);      // "Too few input argument(s)"
void wrongindex(Console& con);  // "Wrong atomic index(es)"

// Prints an error block (one of the above) and ends the run as refused.
[[noreturn]] void refuse(Console& con, void (*block)(Console&));

}  // namespace spectal
