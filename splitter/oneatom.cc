#include <algorithm>
#include <cstring>

#include "failure.h"
#include "fields.h"
#include "modes.h"
#include "writedos.h"

namespace spectal {

AtomReading readatomarg(const Command& cmd, int i, std::int32_t& slot) {
  AtomReading r = readatom(cmd.arg(i), slot);
  if (r == AtomReading::end) {
    throw Failure("argument " + std::to_string(i) + " (atom number): end of file");
  }
  return r;
}

std::string SUFFIX(std::int32_t atom) {
  // Three digits at least, and all that the number needs, so that atoms
  // from 1000 on get names of their own.
  char buf[16];
  char* end = atom >= 0 && atom < 1000 ? putint(buf, atom, 3, 3) : putintmin(buf, atom);
  return std::string(buf, end);
}

std::string atomfilename(std::int32_t atom) { return "iLDOS" + SUFFIX(atom); }

std::string atomfilename(std::string_view given, std::int32_t atom) {
  std::size_t last = given.find_last_not_of(' ');
  given = last == std::string_view::npos ? std::string_view() : given.substr(0, last + 1);
  return std::string(given) + SUFFIX(atom);
}

void oneatom(ModeRun& run) {
  const Command& cmd = run.cmd;
  if (cmd.count == 1) refuse(run.con, noatom);
  if (cmd.count >= 4) refuse(run.con, manarg);
  if (readatomarg(cmd, 2, run.N[0]) == AtomReading::failure) refuse(run.con, wrongindex);
  const std::int32_t atom = run.N[0];
  if (!inrange(atom, run.h.NATOM)) refuse(run.con, wrongindex);
  const std::string FILENAME = cmd.count == 2 ? atomfilename(atom) : atomfilename(cmd.arg(3), atom);

  const std::size_t block = static_cast<std::size_t>(std::max(run.h.NEDOS, 0)) *
                            (1 + static_cast<std::size_t>(run.h.NPCOL));
  std::copy_n(run.LDOS + static_cast<std::size_t>(atom - 1) * block, block, run.DOS);
  run.con.line("Creating output file...");
  writedos(FILENAME, run.h.EFERMI, run.DOS, run.h.NEDOS, run.h.NPCOL);
}

}  // namespace spectal
