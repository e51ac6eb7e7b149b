#include "atomargs.h"

#include "failure.h"
#include "fields.h"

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
  return std::string(trimblanks(given)) + SUFFIX(atom);
}

}  // namespace spectal
