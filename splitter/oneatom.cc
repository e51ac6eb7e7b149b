/*
 * Copies one atom's block from LDOS into the output table and writes it to a file, refusing a
 * missing atom, extra arguments or an index outside 1 to NATOM.
 */
#include <algorithm>

#include "atomargs.h"
#include "failure.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

void oneatom(ModeRun& run) {
  const Command& cmd = run.cmd;
  if (cmd.count == 1) refuse(run.con, noatom);
  if (cmd.count >= 4) refuse(run.con, manarg);
  if (readatomarg(cmd, 2, run.N[0]) == AtomReading::failure) refuse(run.con, wrongindex);
  const std::int32_t atom = run.N[0];
  if (!inrange(atom, run.h.NATOM)) refuse(run.con, wrongindex);
  // With two arguments the name comes from the atom alone; a third argument is passed along with
  // it.
  const std::string FILENAME = cmd.count == 2 ? atomfilename(atom) : atomfilename(cmd.arg(3), atom);

  std::copy_n(run.atomblock(atom), run.blocksize(), run.DOS);
  run.con.line("Creating output file...");
  writedos(FILENAME, run.h.EFERMI, run.DOS, run.h.NEDOS, run.h.NPCOL, run.h.input, run.con.file());
}

}  // namespace spectal
