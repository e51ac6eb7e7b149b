#include "fixture.h"

namespace spectal::test {

std::string energyfield(double e) {
  char buf[32];
  // Width 11 matters: totalrows cuts each row at column 11 to split energy from values.
  std::snprintf(buf, sizeof buf, "%11.3f", e);
  return buf;
}

std::string valuefield(int mantissa, int exponent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s0.%04dE%c%02d", mantissa < 0 ? " -" : "  ",
                mantissa < 0 ? -mantissa : mantissa, exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
  return buf;
}

std::string defaultrow(int atom, int k, int values) {
  std::string row = energyfield(-5.0 + k);
  for (int j = 1; j <= values; ++j) {
    // Atom 0, k 2, j 1 gives mantissa 1000+200+10+1 = 1211 and exponent 1: "  0.1211E+01".
    row += valuefield((atom % 9 + 1) * 1000 + (k % 10) * 100 + (j % 10) * 10 + 1, j % 10);
  }
  return row;
}

Fixture othervalues(Fixture f) {
  f.row = [ntcol = f.ntcol, npcol = f.npcol](int atom, int k) {
    // Adding 4 changes (atom % 9 + 1), so each cell's first digit differs from the default.
    return defaultrow(atom + 4, k, atom == 0 ? ntcol : npcol);
  };
  return f;
}

std::string totalrows(const Fixture& f, double shift) {
  std::string s;
  for (int k = 1; k <= f.nedos; ++k) {
    std::string row = defaultrow(0, k, f.ntcol);
    // substr(11) keeps the default values and drops the unshifted energy field.
    s += energyfield(-5.0 + k - shift) + row.substr(11) + "\n";
  }
  return s;
}

std::string Fixture::line6() const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%16.8f%16.8f%5d%16.8f%16.8f", emax, emin, nedos, efermi, 1.0);
  return buf;
}

std::string Fixture::text() const {
  char line1[64];
  std::snprintf(line1, sizeof line1, "%4d%4d%4d%4d", natom, natom, 1, 0);
  std::string s = std::string(line1) + "\n";
  s += "  0.1637E+02  0.3840E-09  0.3840E-09  0.3840E-09  0.5000E-15\n";
  s += "  1.000000000000000E-004\n";
  s += "  CAR \n";
  s += system + "\n";
  s += line6() + "\n";
  auto rowof = [&](int atom, int k) {
    return row ? row(atom, k) : defaultrow(atom, k, atom == 0 ? ntcol : npcol);
  };
  for (int k = 1; k <= nedos; ++k) s += rowof(0, k) + "\n";
  for (int a = 1; a <= natom; ++a) {
    s += (atomheader.empty() ? line6() : atomheader) + "\n";
    for (int k = 1; k <= nedos; ++k) s += rowof(a, k) + "\n";
  }
  return s;
}

}  // namespace spectal::test
