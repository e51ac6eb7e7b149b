/*
 * Installs signal handlers first, then runs spectal on standard output and error.
 */
#include <cstdio>

#include "signals.h"
#include "spectal.h"

int main(int argc, char** argv) {
  spectal::installsignals();
  return spectal::spectal(argc, argv, stdout, stderr);
}
