// The DOS row of DOSCAR and of the output tables: an energy field of 11
// characters with 3 decimals ("    -47.434"), then value fields of 12
// characters with 4 mantissa digits ("  0.1234E+01"), as Fortran's F11.3
// and E12.4 write them.
#pragma once

#include <cstddef>

namespace spectal {

inline constexpr int kEnergyWidth = 11;
inline constexpr int kEnergyDecimals = 3;
inline constexpr int kValueWidth = 12;
inline constexpr int kValueDecimals = 4;

// The most values a row holds: the count must fit in two digits.
inline constexpr int kMostValues = 99;
// The values of a block's first row that the header pass counts: the most
// that a projection (l,m-projected with f orbitals, spin polarised) has.
inline constexpr int kCountedValues = 32;

// The characters of a row of n values, its line feed not included. Value j
// (from 1) starts at rowwidth(j - 1).
constexpr std::size_t rowwidth(std::size_t n) { return kEnergyWidth + kValueWidth * n; }

// The characters of a first row that the header pass looks at.
inline constexpr std::size_t kCountWindow = rowwidth(kCountedValues);
// The longest row: nothing the program reads lies beyond it in a line.
inline constexpr std::size_t kLongestRow = rowwidth(kMostValues);

}  // namespace spectal
