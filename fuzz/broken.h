// How a fuzz target reports a broken rule: the input, printable, then abort.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s: \"", what);
  for (char c : input) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}
