// Decimal digits of integers, and rounding a scaled double to an integer
// exactly: the pieces that the number writers' short routes share.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "pow10.h"

namespace spectal {

// Eight blanks, to fill the places of a field 8 (or 4) bytes at a time.
inline constexpr std::uint64_t kBlanks = 0x2020202020202020;

inline constexpr std::uint32_t kPow10u[10] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};

// "00" to "99", two characters each.
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Number of decimal digits of n; 1 for 0.
inline int digits10(std::uint32_t n) {
  n |= 1;  // 10^k is even for k >= 1, so this changes no count
  // 1233 / 2^12 = 0.3010254, just below log10 2 = 0.3010300: for the bit
  // widths 1 to 32 it gives t = floor(width log10 2) exactly, and n has t
  // digits, or t + 1 from 10^t on.
  int t = (std::bit_width(n) * 1233) >> 12;
  return t + (n >= kPow10u[t]);
}

// Writes the n low decimal digits of q (leading zeros if q is shorter) so
// that they end right before p; returns their start.
inline char* back_digits(char* p, std::uint32_t q, int n) {
  for (; n >= 2; n -= 2) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (q % 100), 2);
    q /= 100;
  }
  if (n > 0) *--p = static_cast<char>('0' + q % 10);
  return p;
}

// Sign of the exact a * 10^s - x, where x is that product rounded; a is a
// normal double and 0 <= s <= 11, so that 10^s = 2^s 5^s has at most 26
// significant bits. Cut a into its leading 26 bits and the rest: both
// partial products are then exact, and so is their difference from x.
// The cut is by masking bits, which no contraction into FMA can disturb.
inline int product_error_sign(double a, int s, double x) {
  double ah = std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & ~std::uint64_t{0x7ffffff});
  double al = a - ah;
  double err = (ah * kPow10[s] - x) + al * kPow10[s];
  return (err > 0) - (err < 0);
}

// x = a 10^s rounded, with a fraction of exactly .5: the exact product lies
// on one side of it, or is that tie, which goes to the even neighbour.
inline std::uint32_t round_half(double a, int s, std::int32_t k, double x) {
  int sign = product_error_sign(a, s, x);
  return static_cast<std::uint32_t>(k) + (sign > 0 || (sign == 0 && (k & 1)));
}

}  // namespace spectal
