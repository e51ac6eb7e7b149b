// The data modes' own work, run by the frame after its Fermi line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "moderun.h"

namespace spectal {

void totaldos(ModeRun& run);  // -t, -ft, -tf
void oneatom(ModeRun& run);   // -p, -fp, -pf
void allatoms(ModeRun& run);  // -a, -fa, -af
void sumrange(ModeRun& run);  // -s1, -fs1, -s1f
void sumlist(ModeRun& run);   // -s2, -fs2, -s2f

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
  const std::size_t block = run.blocksize();
  for (std::size_t row = 0; row < block; row += stride) {
    run.DOS[row] = run.LDOS[row];
    std::fill_n(run.DOS + row + 1, stride - 1, 0.0);
  }
  for (std::int32_t atom : atoms) {
    const double* src = run.atomblock(atom);
    for (std::size_t row = 0; row < block; row += stride) {
      for (std::size_t j = 1; j < stride; ++j) run.DOS[row + j] += src[row + j];
    }
  }
}

}  // namespace spectal
