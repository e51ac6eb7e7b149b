#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "doscar.h"
#include "fileid.h"

namespace spectal {

// Both data passes read the DOSCAR that the header pass read: `asread` is
// that file as it was then. When DOSCAR is another file now, or another
// program has rewritten it, by the open, by the last row or when a read
// fails, the run ends with a diagnostic that says so.

// The data pass for the total DOS: rows 7 to 6 + NEDOS of DOSCAR into TDOS
// (NEDOS rows of 1 + NTCOL doubles, energy first).
void readtdos(Console& con, const Doscar& doscar, const FileId& asread, double* TDOS,
              std::int32_t NEDOS, std::int32_t NTCOL);

// The data pass for the projected DOS: the blocks of all atoms into LDOS.
// Each atom's block is contiguous, laid out as a DOS table, so atom a
// (from 1) starts at LDOS + (a - 1) * blocksize(NEDOS, NPCOL).
// The doubles of one atom's block, and of DOS: NEDOS rows (none when it is
// below 1) of 1 + NPCOL.
inline std::size_t blocksize(std::int32_t NEDOS, std::int32_t NPCOL) {
  return (NEDOS > 0 ? static_cast<std::size_t>(NEDOS) : 0) * (1 + static_cast<std::size_t>(NPCOL));
}

void readdos(Console& con, const Doscar& doscar, const FileId& asread, std::int32_t NATOM,
             double* LDOS, std::int32_t NEDOS, std::int32_t NPCOL);

}  // namespace spectal
