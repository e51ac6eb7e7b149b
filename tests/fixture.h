// Small DOSCAR files written for the tests.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace spectal::test {

struct Fixture {
  int natom = 2;
  int nedos = 3;
  int ntcol = 2;  // values per total-DOS row
  int npcol = 3;  // values per projected row
  std::string system = "Si bulk";
  double emax = 10.5, emin = -12.25, efermi = 1.25;
  // Row k (from 1) of block `atom` (0 for the total DOS) without its line
  // feed. The default gives each cell a value of its own: energy -5 + k,
  // value j of atom a is 0.(a+1)kj1E+0j (a digit each).
  std::function<std::string(int atom, int k)> row;
  // The line that stands before each atom's block.
  std::string atomheader;

  std::string line6() const;
  std::string text() const;  // the whole DOSCAR
};

// A DOS row from its energy and values, in the program's own row format.
std::string energyfield(double e);
std::string valuefield(int mantissa, int exponent);  // "  0.1234E+01"

// The default cell values of Fixture.
std::string defaultrow(int atom, int k, int values);

// The same layout with other values in every cell: another calculation of
// the same system, which DOSCAR may be replaced by during a run.
Fixture othervalues(Fixture f);

// The total-DOS rows of a fixture with the default cells, as the program
// writes them with the energies shifted by `shift`.
std::string totalrows(const Fixture& f, double shift);

}  // namespace spectal::test
