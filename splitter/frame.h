// The frame that every data mode runs: heading, CPU clock, header pass,
// tables, data pass, Fermi shift; then the mode's own work; then the
// CPU-time line and the closing line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console.h"
#include "doscar.h"
#include "moderun.h"

namespace spectal {

// Runs a data mode. `modetext` is the mode argument's 5-character window
// without its trailing blanks.
void dataframe(Console& con, const Command& cmd, Mode mode, std::string_view modetext,
               std::vector<std::int32_t>& N, const Doscar& doscar);

// The process CPU time (user plus system) in seconds; 0 if unknown.
double cputime();

}  // namespace spectal
