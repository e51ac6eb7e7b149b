/*
 * Writes a DOS table row by row, each into room reserved in the output and committed once
 * putdosrow has filled it, then closes the file.
 */
#include "writedos.h"

#include <string>

#include "dosrow.h"
#include "outfile.h"

namespace spectal {

void writedos(std::string_view FILENAME, double EFERMI, const double* table, std::int32_t rows,
              std::int32_t columns, const InputFile& input, const FileId& console) {
  checkcount(columns, FILENAME);
  // A count below zero is taken as none, so each row then holds only its energy.
  if (columns < 0) columns = 0;
  OutputFile file(outputpath(FILENAME), input, console);
  const std::size_t width = rowwidth(static_cast<std::size_t>(columns)) + 1;
  const std::size_t stride = 1 + static_cast<std::size_t>(columns);
  for (std::int32_t k = 0; k < rows; ++k) {
    const double* row = table + static_cast<std::size_t>(k) * stride;
    file.commit(putdosrow(file.reserve(width + kDosRowSlack), row, columns, EFERMI));
  }
  file.close();
}

}  // namespace spectal
