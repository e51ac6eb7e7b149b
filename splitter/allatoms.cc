#include "atomargs.h"
#include "failure.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

void allatoms(ModeRun& run) {
  const Command& cmd = run.cmd;
  if (cmd.count >= 3) refuse(run.con, manarg);
  run.con.line("Creating output files...");
  for (std::int32_t atom = 1; atom <= run.h.NATOM; ++atom) {
    const std::string FILENAME =
        cmd.count == 2 ? atomfilename(cmd.arg(2), atom) : atomfilename(atom);
    // Each atom's block is contiguous in LDOS and laid out as a DOS table,
    // so it is written from there; a copy into DOS would change nothing.
    writedos(FILENAME, run.h.EFERMI, run.atomblock(atom), run.h.NEDOS, run.h.NPCOL, run.h.input,
             run.con.file());
  }
}

}  // namespace spectal
