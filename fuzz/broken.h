// How a fuzz target reports a broken rule: the input, printable, then abort.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "failure.h"

[[noreturn]] inline void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, spectal::printable(input, true).c_str());
  std::abort();
}
