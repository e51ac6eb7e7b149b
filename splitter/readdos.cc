#include "readdos.h"

#include <cstddef>

#include "dosrow.h"
#include "failure.h"

namespace spectal {

namespace {

// Opens DOSCAR afresh, reads it with `read` and closes it, checking that it
// is the file the header pass read: when it is opened, after its last row,
// and when a read fails. A failure (an end of file, a line cut short, a
// field that is no number) on a file that another program is writing says
// that it changed, since the file itself is likely whole.
template <class Read>
void datapass(Console& con, const Doscar& doscar, const FileId& asread, Read read) {
  int why = 0;
  std::unique_ptr<LineReader> in = doscar.open(&why);
  if (!in) cannotopen(why);
  checkunchanged(*in, asread);
  try {
    read(*in);
  } catch (const Failure&) {
    checkunchanged(*in, asread);
    throw;
  }
  checkunchanged(*in, asread);
  con.line("Closing DOSCAR file...");
  in->close();
}

void readrows(LineReader& in, double* table, std::int32_t rows, std::int32_t n) {
  const std::size_t stride = 1 + static_cast<std::size_t>(n);
  for (std::int32_t k = 0; k < rows; ++k)
    readrow(in, n, table + static_cast<std::size_t>(k) * stride);
}

}  // namespace

void readtdos(Console& con, const Doscar& doscar, const FileId& asread, double* TDOS,
              std::int32_t NEDOS, std::int32_t NTCOL) {
  checkcount(NTCOL, "DOSCAR");
  datapass(con, doscar, asread, [&](LineReader& in) {
    in.skip(6);
    readrows(in, TDOS, NEDOS, NTCOL);
  });
}

void readdos(Console& con, const Doscar& doscar, const FileId& asread, std::int32_t NATOM,
             double* LDOS, std::int32_t NEDOS, std::int32_t NPCOL) {
  checkcount(NPCOL, "DOSCAR");
  datapass(con, doscar, asread, [&](LineReader& in) {
    in.skip(std::int64_t{6} + NEDOS);
    const std::size_t block = blocksize(NEDOS, NPCOL);
    for (std::int32_t a = 0; a < NATOM; ++a) {
      in.skip();  // the atom's own header line
      readrows(in, LDOS + static_cast<std::size_t>(a) * block, NEDOS, NPCOL);
    }
  });
}

}  // namespace spectal
