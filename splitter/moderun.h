// What a data mode is given: the command line as start-up took it, and the
// header and tables that the frame prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console.h"
#include "readdos.h"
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
  Header& h;                     // the frame's; EFERMI is 0 when the shift is off
  const double* TDOS = nullptr;  // total-DOS mode
  const double* LDOS = nullptr;  // projected modes: every atom's block
  double* DOS = nullptr;         // projected modes: the output table

  // The doubles of one atom's block in LDOS, and of DOS.
  std::size_t blocksize() const { return spectal::blocksize(h.NEDOS, h.NPCOL); }
  // Atom a's block (a from 1), laid out as a DOS table.
  const double* atomblock(std::int32_t a) const {
    return LDOS + static_cast<std::size_t>(a - 1) * blocksize();
  }
};

}  // namespace spectal
