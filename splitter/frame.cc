#include "frame.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "failure.h"
#include "fields.h"
#include "modes.h"
#include "readdos.h"

namespace spectal {

double cputime() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

namespace {

struct Free {
  void operator()(double* p) const { std::free(p); }
};
using Table = std::unique_ptr<double, Free>;

// A table of the product of `extents` doubles (an extent below zero counts
// as zero), or an empty pointer when the need overflows or cannot be met.
Table obtain(std::initializer_list<std::int32_t> extents, bool& ok) {
  std::uint64_t count = 1;
  for (std::int32_t e : extents) {
    std::uint64_t x = e > 0 ? static_cast<std::uint64_t>(e) : 0;
    if (__builtin_mul_overflow(count, x, &count)) return ok = false, nullptr;
  }
  std::uint64_t bytes;
  if (__builtin_mul_overflow(count, std::uint64_t{sizeof(double)}, &bytes) ||
      bytes > static_cast<std::uint64_t>(PTRDIFF_MAX)) {
    return ok = false, nullptr;
  }
  // malloc(0) may give no pointer; a table without cells still succeeds.
  void* p = std::malloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1);
  ok = p != nullptr;
  return Table(static_cast<double*>(p));
}

[[noreturn]] void allocfailed(const char* text) { stop(kExitFailed, text); }

const char* heading(Mode mode) {
  switch (mode) {
    case Mode::total: return "::: TOTAL DOS :::";
    case Mode::allatoms: return "::: PROJECTED DOS FOR ALL ATOMS :::";
    case Mode::oneatom: return "::: PROJECTED DOS FOR AN ATOM :::";
    case Mode::sumrange: return "::: SUM PROJECTED DOS OF SEQUENTIAL ATOMS :::";
    case Mode::sumlist: return "::: SUM PROJECTED DOS OF DISCRETE ATOMS :::";
  }
  return "";
}

}  // namespace

void dataframe(Console& con, const Command& cmd, Mode mode, std::string_view ARGV,
               std::vector<std::int32_t>& N, const Doscar& doscar) {
  con.line(heading(mode));
  const double cpustart = cputime();
  Header h = readheader(con, doscar);

  ModeRun run{con, cmd, N, h};
  Table TDOS, LDOS, DOS;
  bool ok;
  const std::int32_t NTCOL1 = h.NTCOL < INT32_MAX ? h.NTCOL + 1 : INT32_MAX;
  const std::int32_t NPCOL1 = h.NPCOL < INT32_MAX ? h.NPCOL + 1 : INT32_MAX;
  if (mode == Mode::total) {
    TDOS = obtain({h.NEDOS, NTCOL1}, ok);
    if (!ok) allocfailed("Allocate input array failed!");
    readtdos(con, doscar, TDOS.get(), h.NEDOS, h.NTCOL);
    run.TDOS = TDOS.get();
  } else {
    LDOS = obtain({h.NATOM, h.NEDOS, NPCOL1}, ok);
    if (!ok) allocfailed("Allocate input array failed!");
    DOS = obtain({h.NEDOS, NPCOL1}, ok);
    if (!ok) allocfailed("Allocate output array failed!");
    readdos(con, doscar, h.NATOM, LDOS.get(), h.NEDOS, h.NPCOL);
    run.LDOS = LDOS.get();
    run.DOS = DOS.get();
  }

  // The f test: a lower-case f anywhere in the mode argument turns the
  // shift to the Fermi level off.
  std::string_view mode_text = ARGV.substr(0, ARGV.find_last_not_of(' ') + 1);
  if (mode_text.find('f') != std::string_view::npos) {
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

  TDOS.reset();
  LDOS.reset();
  DOS.reset();
  const double cpuend = cputime();
  char buf[32] = " CPU time (s): ";
  char* p = putfixed(buf + 15, cpuend - cpustart, 8, 3);
  *p++ = '\n';
  con.raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  con.line("D O N E! S U C C E S S F U L L Y");
  con.empty();
}

}  // namespace spectal
