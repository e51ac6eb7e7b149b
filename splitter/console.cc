/*
 * Writes console text through one FILE and flushes after each message, keeping the first flush
 * error it sees. The banner, the help and the error blocks are all built from line and empty.
 * refuse prints one error block and then ends the run through stop. The constructor records which
 * regular file, if any, the console writes into.
 */
#include "console.h"

#include <sys/stat.h>

#include <cerrno>

#include "failure.h"
#include "version.h"

namespace spectal {

namespace {
// Skips the write for empty text.
void put(std::string_view chars, std::FILE* out) {
  if (!chars.empty()) std::fwrite(chars.data(), 1, chars.size(), out);
}
}  // namespace

// file_ is set only when the descriptor is valid, fstat succeeds and the target is a regular file.
// Otherwise file_ stays as constructed, which the header calls unknown.
Console::Console(std::FILE* out) : out_(out) {
  struct stat st;
  const int fd = ::fileno(out);
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file_ = fileid(st);
}

void Console::raw(std::string_view chars) {
  put(chars, out_);
  // Each message shows at once: the reading of a large DOSCAR takes a while,
  // and a diagnostic on standard error must come after what led to it. The
  // flush also tells why a write fails: nothing stays buffered to fail later.
  if (std::fflush(out_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

// A one-text line is the two-text line with an empty second part, so both get the same leading
// blank and flush.
void Console::line(std::string_view text) { line(text, {}); }

// The blank and both texts are only buffered. The closing raw("\n") flushes the whole line, so a
// failed write anywhere in it is recorded there.
void Console::line(std::string_view a, std::string_view b) {
  std::fputc(' ', out_);
  put(a, out_);
  put(b, out_);
  raw("\n");
}

void Console::empty() { raw("\n"); }

void banner(Console& con) {
  con.empty();
  con.line("S P E C T A L");
  con.line(SPECTAL_PLATFORM);
  con.line("Last modified: " SPECTAL_LAST_MODIFIED);
  con.empty();
  con.line("Copyright (C) 2026 The spectal developers; free software, no warranty");
  con.line("Written by the spectal developers, computational materials science");
  con.line("Report faults on the spectal issue tracker");
  con.empty();
}

void help(Console& con) {
  static constexpr std::string_view kHelp[] = {
      "::: HELP :::",
      "This program is to split DOSCAR file created by VASP and/or",
      "sum up the atomic projected DOS (pro-DOS) over some groups of atoms",
      "REQUIREMENTS:",
      " DOSCAR file from VASP static calculation",
      "USAGE:",
      " spectal -h                       : Display program help",
      " spectal -[f]t [output]           : Get total DOS",
      " spectal -[f]a [output]           : Get pro-DOS for all atoms",
      " spectal -[f]p N [output]         : Get pro-DOS for one atom",
      " spectal -[f]s1 N1 N2 [output]    : Sum up pro-DOS of sequential atoms",
      " spectal -[f]s2 N1 N2... [output] : Sum up pro-DOS of discrete atoms",
      "NOTES:",
      " Avoid using number only for 'output' since it might give",
      " unexpected result for 's2'. If no 'output' is set, program will write",
      " to default file with prefix 'i'. Fermi level is shifted by default,",
      " it can be switched off by using 'f' option.",
      "EXAMPLES:",
      " Get total DOS of the system, not shift the Fermi level:",
      "   spectal -ft                    -> output is iDOS",
      "   spectal -ft TDOS               -> output is TDOS",
      " Get projected DOS of the 2nd atom, shift the Fermi level:",
      "   spectal -p 2                   -> output is iLDOS002",
      "   spectal -p 2 LDOS2             -> output is LDOS2002",
      "PLEASE CONTACT ME IF THERE IS ANY PROBLEM.",
  };
  // Each entry goes out as a console line with its own leading blank. Entries that begin with a
  // blank therefore show indented by two.
  for (std::string_view text : kHelp) con.line(text);
  con.empty();
}

namespace {
// Every reason is framed by the same lines and ends with an empty line.
void errorblock(Console& con, std::string_view reason) {
  con.line("::: ERROR :::");
  con.line("Nothing has been done!");
  con.line(reason);
  con.line("Please use -h option for more information");
  con.empty();
}
}  // namespace

void noarg(Console& con) { errorblock(con, "No input argument found"); }
void wrongarg(Console& con) { errorblock(con, "Wrong input argument(s)"); }
void manarg(Console& con) { errorblock(con, "Too many input argument(s)"); }
void noatom(Console& con) { errorblock(con, "No atom specified"); }
void fewarg(Console& con) { errorblock(con, "Too few input argument(s)"); }
void wrongindex(Console& con) { errorblock(con, "Wrong atomic index(es)"); }

// block is one of the error-block functions above. stop with kExitRefused ends the run, which is
// why refuse is declared noreturn.
void refuse(Console& con, void (*block)(Console&)) {
  block(con);
  stop(kExitRefused);
}

}  // namespace spectal
