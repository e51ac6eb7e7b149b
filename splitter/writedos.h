#pragma once

#include <cstdint>
#include <string_view>

#include "inputfile.h"

namespace spectal {

// Writes one DOS table as a text file: per row the energy minus EFERMI in a
// fixed field (11.3), then `columns` values in exponent fields (12.4), then
// a line feed. `table` holds rows × (1 + columns) doubles, row by row, the
// energy first. FILENAME may carry blanks at either end; "~/" means $HOME.
// A name that leads to `input` (DOSCAR as the header pass read it, or as
// its name leads now), or to `console` (the regular file that standard
// output writes into), is refused and the file left as it is.
void writedos(std::string_view FILENAME, double EFERMI, const double* table, std::int32_t rows,
              std::int32_t columns, const InputFile& input, const FileId& console);

}  // namespace spectal
