// How a run ends early. Both reach main(), which alone sets the exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace spectal {

// Exit statuses.
inline constexpr int kExitDone = 0;     // a completed run, or the help text
inline constexpr int kExitFailed = 1;   // a diagnostic, no DOSCAR, no table
inline constexpr int kExitRefused = 2;  // an error block: the command line was refused

// A failure that main() reports on standard error as "spectal: <what>".
// The text says what failed and where (file, line number).
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The end of a run whose reason is already on the console, or is a bare
// line for standard error (a table that cannot be obtained).
struct Stop {
  int status;
  const char* err = nullptr;
};

// Text for a diagnostic: control characters (a NUL, a carriage return or a
// line feed from DOSCAR or an argument) as \xNN, so that it stays one line
// and nothing in it ends it early. With `everybyte`, every byte outside
// printable ASCII, the quote and the backslash too, so that any bytes (an
// input shown by a test or a fuzz target) can be read back exactly.
inline std::string printable(std::string_view s, bool everybyte = false) {
  std::string p;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || (everybyte && (u > 127 || c == '"' || c == '\\'))) {
      static constexpr char kHex[] = "0123456789abcdef";
      p += "\\x";
      p += kHex[u >> 4];
      p += kHex[u & 15];
    } else {
      p += c;
    }
  }
  return p;
}

[[noreturn]] inline void stop(int status, const char* err = nullptr) { throw Stop{status, err}; }

}  // namespace spectal
