// The data modes' own work, run by the frame after its Fermi line, and the
// atom-number and naming rules they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "atomnumber.h"
#include "frame.h"

namespace spectal {

void totaldos(ModeRun& run);  // -t, -ft, -tf
void oneatom(ModeRun& run);   // -p, -fp, -pf
void allatoms(ModeRun& run);  // -a, -fa, -af
void sumrange(ModeRun& run);  // -s1, -fs1, -s1f
void sumlist(ModeRun& run);   // -s2, -fs2, -s2f

// Reads command-line argument i as an atom number into `slot`. An argument
// of blanks only ends the run with the end-of-file diagnostic.
AtomReading readatomarg(const Command& cmd, int i, std::int32_t& slot);

// An atom number is valid from 1 to NATOM.
inline bool inrange(std::int32_t atom, std::int32_t NATOM) { return atom >= 1 && atom <= NATOM; }

// The atom number with at least three digits: "002", "999", "1000".
std::string SUFFIX(std::int32_t atom);

// "iLDOS" + SUFFIX, or a given name (trailing blanks dropped) + SUFFIX.
std::string atomfilename(std::int32_t atom);
std::string atomfilename(std::string_view given, std::int32_t atom);

// The atoms from `first` to `last` in increasing order, for sumatoms.
struct AtomRange {
  std::int32_t first, last;
  struct Iterator {
    std::int32_t atom;
    std::int32_t operator*() const { return atom; }
    Iterator& operator++() { return ++atom, *this; }
    bool operator!=(const Iterator& other) const { return atom != other.atom; }
  };
  Iterator begin() const { return {first}; }
  Iterator end() const { return {last + 1}; }
};

// Fills DOS with atom 1's energies and, in every value cell, the sum of the
// atoms in `atoms`: each cell starts at zero and receives one addition per
// atom, in the order given, so the result does not depend on anything else.
template <class Atoms>
void sumatoms(ModeRun& run, const Atoms& atoms) {
  const std::size_t stride = 1 + static_cast<std::size_t>(run.h.NPCOL);
  const std::size_t rows = static_cast<std::size_t>(run.h.NEDOS > 0 ? run.h.NEDOS : 0);
  const std::size_t block = rows * stride;
  for (std::size_t k = 0; k < rows; ++k) {
    run.DOS[k * stride] = run.LDOS[k * stride];
    for (std::size_t j = 1; j < stride; ++j) run.DOS[k * stride + j] = 0.0;
  }
  for (std::int32_t atom : atoms) {
    const double* src = run.LDOS + static_cast<std::size_t>(atom - 1) * block;
    for (std::size_t k = 0; k < rows; ++k) {
      for (std::size_t j = 1; j < stride; ++j) run.DOS[k * stride + j] += src[k * stride + j];
    }
  }
}

}  // namespace spectal
