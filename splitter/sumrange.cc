/*
 * Checks two atom numbers from arguments 2 and 3, sums the projected DOS of the atoms from the
 * smaller to the larger, and writes the sum to the name in argument 4 or to iSUMDOS.
 */
#include <algorithm>

#include "atomargs.h"
#include "failure.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

void sumrange(ModeRun& run) {
  const Command& cmd = run.cmd;
  if (cmd.count == 1) refuse(run.con, noatom);
  if (cmd.count == 2) refuse(run.con, fewarg);
  // The count includes the mode argument, so 4 means the two atoms and an output name.
  if (cmd.count >= 5) refuse(run.con, manarg);
  if (readatomarg(cmd, 2, run.N[0]) == AtomReading::failure) refuse(run.con, wrongindex);
  if (readatomarg(cmd, 3, run.N[1]) == AtomReading::failure) refuse(run.con, wrongindex);
  if (!inrange(run.N[0], run.h.NATOM) || !inrange(run.N[1], run.h.NATOM)) {
    refuse(run.con, wrongindex);
  }
  // Either order gives one range: arguments 5 and 2 give lower 2, upper 5.
  const std::int32_t lower = std::min(run.N[0], run.N[1]);
  const std::int32_t upper = std::max(run.N[0], run.N[1]);
  std::string_view FILENAME = cmd.count == 4 ? cmd.arg(4) : "iSUMDOS";

  sumatoms(run, AtomRange{lower, upper});
  run.con.line("Creating output file...");
  writedos(FILENAME, run.h.EFERMI, run.DOS, run.h.NEDOS, run.h.NPCOL, run.h.input, run.con.file());
}

}  // namespace spectal
