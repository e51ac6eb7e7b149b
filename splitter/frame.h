// The frame that every data mode runs: heading, CPU clock, header pass,
// tables, data pass, Fermi shift; then the mode's own work; then the
// CPU-time line and the closing line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console.h"
#include "doscar.h"
#include "readheader.h"

namespace spectal {

// The command line as start-up took it.
struct Command {
  int count = 0;          // arguments after the program name, the mode included
  char** argv = nullptr;  // argv[1] is the mode argument
  std::string_view arg(int i) const { return argv[i]; }  // i from 1 to count
};

enum class Mode { total, allatoms, oneatom, sumrange, sumlist };

// What a mode's own work is given.
struct ModeRun {
  Console& con;
  const Command& cmd;
  std::vector<std::int32_t>& N;  // atom numbers from the command line
  Header h;                      // EFERMI is 0 when the shift is off
  const double* TDOS = nullptr;  // total-DOS mode
  const double* LDOS = nullptr;  // projected modes: every atom's block
  double* DOS = nullptr;         // projected modes: the output table
};

// Runs a data mode. `ARGV` is the mode argument's 5-character window.
void dataframe(Console& con, const Command& cmd, Mode mode, std::string_view ARGV,
               std::vector<std::int32_t>& N, const Doscar& doscar);

// The process CPU time (user plus system) in seconds; 0 if unknown.
double cputime();

}  // namespace spectal
