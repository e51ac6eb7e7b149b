/*
 * Runs one data mode from start to finish: prints the mode's heading, starts the CPU clock, reads
 * the DOSCAR header, sets up and fills the tables that mode needs, turns the Fermi shift on or
 * off, and hands a ModeRun to the mode's own routine. Total mode fills only TDOS; every other mode
 * fills LDOS from every atom and gets DOS as output space. The tables are freed before the
 * CPU-time line and the closing lines are written.
 */
#include "frame.h"

#include <sys/resource.h>

#include <cstdint>

#include "failure.h"
#include "fields.h"
#include "modes.h"
#include "readdos.h"
#include "table.h"

namespace spectal {

double cputime() {
  struct rusage ru;
  // A failed call gives 0, so the time reported is then a difference against 0.
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

namespace {

// stop ends the run with kExitFailed, so the caller never goes on without its table.
[[noreturn]] void allocfailed(const char* text) { stop(kExitFailed, text); }

const char* heading(Mode mode) {
  switch (mode) {
    case Mode::total: return "::: TOTAL DOS :::";
    case Mode::allatoms: return "::: PROJECTED DOS FOR ALL ATOMS :::";
    case Mode::oneatom: return "::: PROJECTED DOS FOR AN ATOM :::";
    case Mode::sumrange: return "::: SUM PROJECTED DOS OF SEQUENTIAL ATOMS :::";
    case Mode::sumlist: return "::: SUM PROJECTED DOS OF DISCRETE ATOMS :::";
  }
  // Only a value outside the five listed modes reaches this, giving an empty heading.
  return "";
}

}  // namespace

void dataframe(Console& con, const Command& cmd, Mode mode, std::string_view modetext,
               std::vector<std::int32_t>& N, const Doscar& doscar) {
  con.line(heading(mode));
  const double cpustart = cputime();
  Header h = readheader(con, doscar);

  ModeRun run{con, cmd, N, h};
  Table TDOS, LDOS, DOS;
  // One more than the header's column count, held at INT32_MAX so that adding one cannot overflow
  // (NTCOL 3 gives 4, INT32_MAX stays INT32_MAX).
  const std::int32_t NTCOL1 = h.NTCOL < INT32_MAX ? h.NTCOL + 1 : INT32_MAX;
  const std::int32_t NPCOL1 = h.NPCOL < INT32_MAX ? h.NPCOL + 1 : INT32_MAX;
  if (mode == Mode::total) {
    if (!TDOS.obtain({h.NEDOS, NTCOL1})) allocfailed("Allocate input array failed!");
    readtdos(con, doscar, h.input.asread(), TDOS.data(), h.NEDOS, h.NTCOL);
    run.TDOS = TDOS.data();
  } else {
    if (!LDOS.obtain({h.NATOM, h.NEDOS, NPCOL1})) allocfailed("Allocate input array failed!");
    if (!DOS.obtain({h.NEDOS, NPCOL1})) allocfailed("Allocate output array failed!");
    readdos(con, doscar, h.input.asread(), h.NATOM, LDOS.data(), h.NEDOS, h.NPCOL);
    run.LDOS = LDOS.data();
    run.DOS = DOS.data();
  }

  // The f test: a lower-case f anywhere in the mode argument turns the
  // shift to the Fermi level off.
  if (modetext.find('f') != std::string_view::npos) {
    run.h.EFERMI = 0;
    con.line("Fermi level is not shifted");
  } else {
    con.line("Fermi level is shifted");
  }

  switch (mode) {
    case Mode::total: totaldos(run); break;
    case Mode::allatoms: allatoms(run); break;
    case Mode::oneatom: oneatom(run); break;
    case Mode::sumrange: sumrange(run); break;
    case Mode::sumlist: sumlist(run); break;
  }

  TDOS.release();
  LDOS.release();
  DOS.release();
  const double cpuend = cputime();
  char buf[32] = " CPU time (s): ";
  // The prefix is 15 characters long, so the number is written right after it; p comes back just
  // past the number, where the line feed goes.
  char* p = putfixed(buf + 15, cpuend - cpustart, 8, 3);
  *p++ = '\n';
  con.raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  con.line("D O N E! S U C C E S S F U L L Y");
  con.empty();
}

}  // namespace spectal
