/*
 * Writes the total DOS table, energies taken relative to EFERMI, to the name in argument 2 or to
 * iDOS.
 */
#include "failure.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

void totaldos(ModeRun& run) {
  if (run.cmd.count >= 3) refuse(run.con, manarg);
  std::string_view FILENAME = run.cmd.count == 2 ? run.cmd.arg(2) : "iDOS";
  run.con.line("Creating output file...");
  writedos(FILENAME, run.h.EFERMI, run.TDOS, run.h.NEDOS, run.h.NTCOL, run.h.input, run.con.file());
}

}  // namespace spectal
