#include <algorithm>
#include <span>

#include "atomargs.h"
#include "failure.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

void sumlist(ModeRun& run) {
  const Command& cmd = run.cmd;
  if (cmd.count == 1) refuse(run.con, noatom);

  // Argument i goes into slot i - 1. A last argument that is no number is
  // the output name; a failed reading before it refuses the command.
  std::size_t length = static_cast<std::size_t>(cmd.count - 1);
  std::string_view FILENAME = "iSUMDOS";
  for (int i = 2; i <= cmd.count; ++i) {
    if (readatomarg(cmd, i, run.N[static_cast<std::size_t>(i - 2)]) != AtomReading::failure) {
      continue;
    }
    if (i < cmd.count || cmd.count == 2) refuse(run.con, wrongindex);
    length = static_cast<std::size_t>(cmd.count - 2);
    FILENAME = cmd.arg(i);
  }
  std::span<const std::int32_t> atoms(run.N.data(), length);
  if (!std::all_of(atoms.begin(), atoms.end(),
                   [&](std::int32_t a) { return inrange(a, run.h.NATOM); })) {
    refuse(run.con, wrongindex);
  }

  sumatoms(run, atoms);
  run.con.line("Creating output file...");
  writedos(FILENAME, run.h.EFERMI, run.DOS, run.h.NEDOS, run.h.NPCOL, run.h.input, run.con.file());
}

}  // namespace spectal
