#pragma once

#include <cstdio>

#include "doscar.h"

namespace spectal {

// The whole program: start-up, dispatch and the run that follows. Returns
// the exit status; diagnostics go to `err` as "spectal: ...".
int spectal(int argc, char** argv, std::FILE* out, std::FILE* err, const Doscar& doscar = {});

}  // namespace spectal
