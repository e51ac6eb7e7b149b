#include "readheader.h"

#include <algorithm>
#include <cerrno>

#include "dosformat.h"
#include "failure.h"
#include "fields.h"

namespace spectal {

namespace {

bool isdecimaldigit(char c) { return c >= '0' && c <= '9'; }

// An exponent of three digits, which E12.4 writes without its letter
// ("0.1914-173"): a sign after a digit, and three digits. A sign after E,
// or a mantissa's sign (after a blank, before "0."), is none.
bool letterless(std::string_view row, std::size_t i) {
  return (row[i] == '+' || row[i] == '-') && i > 0 && i + 3 < row.size() &&
         isdecimaldigit(row[i - 1]) && isdecimaldigit(row[i + 1]) && isdecimaldigit(row[i + 2]) &&
         isdecimaldigit(row[i + 3]);
}

std::string_view countwindow(std::string_view row) {
  return row.substr(0, std::min(row.size(), kCountWindow));
}

}  // namespace

std::int32_t countcolumns(std::string_view row) {
  row = countwindow(row);
  std::int32_t n = 0;
  for (std::size_t i = 0; i < row.size(); ++i) n += row[i] == 'E' || letterless(row, i);
  return n;
}

namespace {

// The value fields of a first row that hold anything but blanks.
std::int32_t filledfields(std::string_view row) {
  row = countwindow(row);
  std::int32_t n = 0;
  for (std::size_t at = kEnergyWidth; at < row.size(); at += kValueWidth) {
    n += row.substr(at, kValueWidth).find_first_not_of(' ') != std::string_view::npos;
  }
  return n;
}

// A first row whose filled fields outnumber its count would lose columns
// unseen (an 'e' or 'D' exponent, NaN, a plain decimal): refused.
void checkfirstrow(const LineReader& in, std::string_view row, std::int32_t count) {
  const std::int32_t filled = filledfields(row);
  if (filled <= count) return;
  in.fail(std::to_string(filled) + (filled == 1 ? " value field" : " value fields") + ", but " +
          std::to_string(count) + " in E form");
}

struct Projection {
  std::int32_t npcol;
  const char* type;
  const char* orbitals;
};

// Accepted projected-row counts without spin polarisation; with it, each
// count doubles.
constexpr Projection kProjections[] = {
    {3, "LDOS type: l-projected", "Orbitals found: s p d"},
    {4, "LDOS type: l-projected", "Orbitals found: s p d f"},
    {9, "LDOS type: l,m-projected", "Orbitals found: s p d"},
    {16, "LDOS type: l,m-projected", "Orbitals found: s p d f"},
};

void classify(Console& con, std::int32_t NTCOL, std::int32_t NPCOL) {
  int spins;
  if (NTCOL == 4) {
    con.line("Calc. type: spin polarized");
    spins = 2;
  } else if (NTCOL == 2) {
    con.line("Calc. type: non-spin polarized");
    spins = 1;
  } else {
    return;  // an unknown layout is used as it stands
  }
  for (const Projection& p : kProjections) {
    if (NPCOL == spins * p.npcol) {
      con.line(p.type);
      con.line(p.orbitals);
      return;
    }
  }
  con.line("LDOS type: Unspecified");
  stop(kExitFailed);
}

// Whether the end of the file at `line` is where a DOSCAR of a run without
// LORBIT ends, which holds no projected DOS: at atom 1's header line or at
// its first row (line 8 when NEDOS <= 0, as the header pass reads it).
bool noprojected(std::int64_t line, std::int32_t NEDOS) {
  return line == std::int64_t{7} + NEDOS || line == std::int64_t{8} + std::max(NEDOS, 0);
}

// Counts the values of the first total-DOS row (line 7) and of atom 1's
// first row (line 8 + NEDOS). With no grid point, no row is read and
// nothing can be lost: the rows are not checked (line 7 is then atom 1's
// header line).
void countblocks(LineReader& in, Header& h) {
  try {
    std::string_view row = in.next();
    h.NTCOL = countcolumns(row);
    if (h.NEDOS >= 1) checkfirstrow(in, row, h.NTCOL);
    in.skip(h.NEDOS);  // the other total-DOS rows and atom 1's header line
    row = in.next();
    h.NPCOL = countcolumns(row);
    if (h.NEDOS >= 1) checkfirstrow(in, row, h.NPCOL);
  } catch (const EndOfFile& e) {
    if (e.cut() || !noprojected(in.lineno(), h.NEDOS)) throw;
    throw Failure(std::string(e.what()) + "; DOSCAR holds no projected DOS (LORBIT not set)");
  }
}

// Lines 1 to 6 of DOSCAR, then the first rows of its blocks.
void readlines(LineReader& in, Header& h, char (&SYSTEM)[40], double& EMAX, double& EMIN) {
  FieldCursor line1(in.next());
  h.NATOM = intfield(in, line1, 4);
  in.skip(3);

  readtext(FieldCursor(in.next()).text(40), 40, SYSTEM, 40);

  FieldCursor line6(in.next());
  EMAX = realfield(in, line6, 16, 8);
  EMIN = realfield(in, line6, 16, 8);
  h.NEDOS = intfield(in, line6, 5);
  h.EFERMI = realfield(in, line6, 16, 8);

  countblocks(in, h);
}

}  // namespace

// What the header pass read must be the DOSCAR it opened, as for the data
// pass (readdos.h): a read that fails, and the summary of a header read
// whole, would otherwise describe a file that another program was writing.
Header readheader(Console& con, const Doscar& doscar) {
  int why = 0;
  std::unique_ptr<LineReader> in = doscar.open(&why);
  if (!in) {
    con.line("Error! There is no DOSCAR in current directory");
    // A DOSCAR that is there but cannot be opened (a directory, a loop of
    // links, no permission) is told apart from a missing one.
    if (why != ENOENT) cannotopen(why);
    stop(kExitFailed);
  }
  const FileId asread = in->identity();
  con.line("Opening DOSCAR file...");

  Header h;
  char SYSTEM[40];
  double EMAX, EMIN;
  try {
    readlines(*in, h, SYSTEM, EMAX, EMIN);
  } catch (const Failure&) {
    checkunchanged(*in, asread);
    throw;
  }
  checkunchanged(*in, asread);
  h.input = InputFile(in->release(), asread, doscar.path);

  con.line("System name: ", trimblanks(std::string_view(SYSTEM, sizeof SYSTEM)));
  classify(con, h.NTCOL, h.NPCOL);

  char buf[64];
  auto numberline = [&](std::string_view label, int labelwidth, auto putvalue) {
    char* p = buf;
    *p++ = ' ';
    p = puttext(p, label, labelwidth);
    p = putvalue(p);
    *p++ = '\n';
    con.raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  };
  numberline("Number of atoms: ", 17, [&](char* p) { return putint(p, h.NATOM, 4); });
  numberline("Energy min (eV): ", 17, [&](char* p) { return putfixed(p, EMIN, 8, 3); });
  numberline("Energy max (eV): ", 17, [&](char* p) { return putfixed(p, EMAX, 8, 3); });
  numberline("Fermi level (eV): ", 18, [&](char* p) { return putfixed(p, h.EFERMI, 8, 3); });
  numberline("Number of grid points: ", 22, [&](char* p) { return putint(p, h.NEDOS, 5); });
  return h;
}

}  // namespace spectal
