#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"
#include "doscar.h"
#include "inputfile.h"

namespace spectal {

// What the header pass hands on; DOSCAR stays held by it (inputfile.h).
struct Header {
  double EFERMI = 0;
  std::int32_t NATOM = 0;
  std::int32_t NEDOS = 0;
  std::int32_t NTCOL = 0;
  std::int32_t NPCOL = 0;
  InputFile input;  // DOSCAR as the header pass opened it
};

// The header pass: reads lines 1 to 8 + NEDOS of DOSCAR, counts the value
// columns of the first total-DOS row and of atom 1's first row, hands the
// file's descriptor on to the header and prints the header summary. Ends
// the run (Stop) when there is no DOSCAR or the projection type is not
// recognised; a Failure when DOSCAR is there but cannot be opened (after the
// console line that a missing one gets), when a first row has more filled
// value fields than values in E form, or when DOSCAR changed while the pass
// read it (found when a read fails, and after the last line, before the
// summary).
Header readheader(Console& con, const Doscar& doscar);

// The values in E form in the first kCountWindow characters of a row
// (dosformat.h): its capital letters E, and its exponents of three digits
// written without the letter ("0.1914-173").
std::int32_t countcolumns(std::string_view row);

}  // namespace spectal
