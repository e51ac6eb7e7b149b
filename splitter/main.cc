#include <cstdio>

#include "signals.h"
#include "spectal.h"

int main(int argc, char** argv) {
  spectal::installsignals();
  int status = spectal::spectal(argc, argv, stdout, stderr);
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
    std::fputs("spectal: standard output: write failed\n", stderr);
    status = 1;
  }
  return status;
}
