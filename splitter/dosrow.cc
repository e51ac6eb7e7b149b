#include "dosrow.h"

#ifndef __SSE2__
#error "the DOS-row code needs SSE2: build with -msse2"
#endif
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <string>

#include "digits.h"
#include "failure.h"
#include "fields.h"
#include "pow10.h"

namespace spectal {

// The short routes are written for these fields.
static_assert(kEnergyWidth == 11 && kEnergyDecimals == 3 && kValueWidth == 12 &&
              kValueDecimals == 4);

// ---------------------------------------------------------------- writer

char* putdosenergy(char* out, double v) {
  // As putfixed_fast<3>, for the magnitudes below a million that fit with
  // a sign and want no asterisks: below 999999999 = 999999.999 * 10^3, x
  // rounds to at most 999999.999, 6 digits, a point and 3 decimals.
  const double a = std::fabs(v);
  const double x = a * 1000.0;  // 10^3: the 3 decimals
  if (!(x < 999999999.0)) return putfixed(out, v, kEnergyWidth, kEnergyDecimals);
  const auto k = static_cast<std::int32_t>(x);
  const double f = x - k;
  // Energies of 3 decimals minus a Fermi level of 4 often land on k + .5.
  const std::uint32_t n =
      f != 0.5 ? static_cast<std::uint32_t>(k) + (f > 0.5) : round_half(a, 3, k, x);
  // Eight blanks twice, at 0 and 3: the 11 places.
  std::memcpy(out, &kBlanks, 8);
  std::memcpy(out + 3, &kBlanks, 8);
  char* p = back_digits(out + kEnergyWidth, n % 1000, 3);
  *--p = '.';
  p = back_digits(p, n / 1000, digits10(n / 1000));
  if (v < 0 && n != 0) p[-1] = '-';
  return out + kEnergyWidth;
}

namespace {

// What putdosvalue needs to know of a binary exponent: for 2^be <= |v| <
// 2^(be+1), t = floor(be log10 2); the two exact scales 10^(3-t) and
// 10^(2-t); and for each scale and sign the field's text with "0000" for
// its digits, as 16 bytes: "  0.0000E+01" (" -0." for a minus) and 4 of
// padding. Exponents from 2^-60 to 2^9 have a row of their own, and zeros
// one whose text is "  0.0000E+00". All other values (subnormals, large
// values, NaN, Inf) go the general way.
//
// kDosHigh = 9 is the last be with t <= 2 (t = 3 from be = 10 on), so that
// 10^(2-t) is at least 10^0, a power kPow10 holds. At kDosLow = -60,
// t = -19 and 10^(3-t) is already 10^22, the largest exact power. The 70
// exponents' rows come first, then the zeros' (kDosZero = 70): every row
// index is below 0x80.
constexpr int kDosLow = -60, kDosHigh = 9;
constexpr unsigned kDosZero = kDosHigh - kDosLow + 1;  // the row of zeros
// No row: the general way. The only index with bit 7 (0x80) set.
constexpr unsigned kDosFar = 0xFF;
// The exponent bits given to zeros: the compare's all-ones mask shifted
// right by 52, ORed into a zero's exponent bits 0. Above any exponent of
// a double (at most 0x7FF), within the 4096 indices.
constexpr unsigned kDosZeroBits = 0xFFF;

// The 4 characters of s as one little-endian word: s[0] in the low byte,
// so that storing the word writes s.
constexpr std::uint32_t text4(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// "E+01" for e = 1, "E-18" for e = -18, as text4 orders it: 'E', the sign,
// then the tens and the units of |e| (at most 99 here) as '0' (0x30) plus
// the digit.
constexpr std::uint32_t exponent_text(int e) {
  const unsigned a = static_cast<unsigned>(e < 0 ? -e : e);
  return static_cast<std::uint32_t>('E') | static_cast<std::uint32_t>(e < 0 ? '-' : '+') << 8 |
         (0x30u + a / 10) << 16 | (0x30u + a % 10) << 24;
}

struct DosRow {
  double times[2] = {};
  alignas(16) std::uint32_t text[4][4] = {};  // by scale + 2 * sign
};

struct DosTables {
  // By the exponent bits of |v|, 0 to 2047, and kDosZeroBits for zeros.
  std::uint8_t row[4096];
  DosRow rows[kDosZero + 1];
  constexpr DosTables() : row(), rows() {
    for (int b = 0; b < 4096; ++b) {
      const int be = b - 1023;  // 1023: the bias of a double's exponent bits
      row[b] = static_cast<std::uint8_t>(b == kDosZeroBits                 ? kDosZero
                                         : be >= kDosLow && be <= kDosHigh ? be - kDosLow
                                                                           : kDosFar);
    }
    for (int be = kDosLow; be <= kDosHigh; ++be) {
      // floor(be log10 2): 78913 / 2^18 = 0.30102921 is log10 2 to within
      // 8e-7, exact for every binary exponent (Property.DecimalExponentFormula).
      const int t = (be * 78913) >> 18;
      DosRow& r = rows[be - kDosLow];
      for (int up = 0; up < 2; ++up) {
        // 10^(3-t) puts |v| in [1000, 20000): its 4 digits, or 5 from
        // 9999.5 on, when 10^(2-t) gives the 4.
        r.times[up] = kPow10[3 - t - up];
        for (int sign = 0; sign < 2; ++sign) {
          std::uint32_t* text = r.text[up + 2 * sign];
          text[0] = sign ? text4(" -0.") : text4("  0.");
          text[1] = text4("0000");
          // 0.DDDD E(t+1): DDDD = |v| 10^(3-t) means |v| = 0.DDDD 10^(t+1);
          // one more with the smaller scale.
          text[2] = exponent_text(t + 1 + up);
        }
      }
    }
    DosRow& z = rows[kDosZero];
    z.times[0] = z.times[1] = 1.0;  // 0 times anything gives the digits 0000
    for (std::uint32_t* text : z.text) {
      text[0] = text4("  0.");  // no sign on zero
      text[1] = text4("0000");
      text[2] = text4("E+00");
    }
  }
};
constexpr DosTables kDos;

// The four digits of 0 to 9999 as text, one load each: the thousands in
// the low byte, as text4 orders them, each '0' (0x30) plus the digit.
struct FourDigits {
  std::uint32_t text[10000];
  constexpr FourDigits() : text() {
    for (unsigned n = 0; n < 10000; ++n) {
      text[n] = (0x30u + n / 1000) | (0x30u + n / 100 % 10) << 8 | (0x30u + n / 10 % 10) << 16 |
                (0x30u + n % 10) << 24;
    }
  }
};
constexpr FourDigits kFourDigits;

// A field from its text and its digits, which go to its places 4 to 7
// ("  0.DDDD"). The 16 bytes of the text are stored whole: 4 bytes past
// the field are overwritten.
inline void putdosfield(char* out, const std::uint32_t* text, std::uint32_t digits) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_load_si128(reinterpret_cast<const __m128i*>(text)));
  std::memcpy(out + 4, &digits, 4);
}

// putdosvalue for v[0] and v[1] at once, one value in each half of the SSE
// registers; false, with nothing written, when either needs the general
// route. Writes 4 bytes past the two fields.
//
// |v| is at least 2^be and so at least 10^t; below 2^(be+1), so below
// 2 * 10^(t+1). Scaled by 10^(3-t) it lies in [1000, 20000); from 9999.5 on
// its digits come from one scale less, 10^(2-t), which puts it in
// [999.95, 2000). Rounding is monotonic and 9999.5 is a double, so a scaled
// value above it means an exact one above it; at it, or at any k + .5, the
// exact value may lie on either side, and the general route decides.
//
// No branch depends on the data but the rare ones: zeros, a third of a DOS
// table, have a row of the tables and come out of the same arithmetic as
// "0000", and the choice of scale is a mask. Masks come from SSE compares,
// not from flags: a byte set from a flag keeps the rest of its register,
// which would chain each call to the one before.
inline bool putdospair(char* out, const double* v) {
  // Every bit but the sign (bit 63).
  const __m128d absolute = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d value = _mm_loadu_pd(v);
  const __m128d a = _mm_and_pd(value, absolute);
  // Exponent bits, or kDosZeroBits for a zero (not for a subnormal): bits
  // 52 to 62, brought down by 52 once the sign is cleared.
  const __m128i zero = _mm_castpd_si128(_mm_cmpeq_pd(a, _mm_setzero_pd()));
  const __m128i exponents =
      _mm_or_si128(_mm_srli_epi64(_mm_castpd_si128(a), 52), _mm_srli_epi64(zero, 52));
  // v[0]'s in the low 32 bits; v[1]'s in 16-bit lane 4, the low bits of
  // the upper half. Both are below 4096.
  const unsigned row0 = kDos.row[_mm_cvtsi128_si32(exponents)];
  const unsigned row1 = kDos.row[_mm_extract_epi16(exponents, 4)];
  if ((row0 | row1) & 0x80) return false;  // kDosFar
  const DosRow& r0 = kDos.rows[row0];
  const DosRow& r1 = kDos.rows[row1];

  const __m128d x0 = _mm_mul_pd(a, _mm_loadh_pd(_mm_load_sd(&r0.times[0]), &r1.times[0]));
  const __m128d x1 = _mm_mul_pd(a, _mm_loadh_pd(_mm_load_sd(&r0.times[1]), &r1.times[1]));
  // 9999.5: where 4 digits would round up to 10000.
  const __m128d up = _mm_cmpge_pd(x0, _mm_set1_pd(9999.5));
  const __m128d x = _mm_or_pd(_mm_and_pd(up, x1), _mm_andnot_pd(up, x0));
  // Rounded to nearest (the default mode) into 32-bit lanes 0 and 1.
  const __m128i m = _mm_cvtpd_epi32(x);
  const __m128d f = _mm_and_pd(_mm_sub_pd(x, _mm_cvtepi32_pd(m)), absolute);
  // 0.5: x at k + .5, where x and the exact product may round apart.
  const __m128d tie =
      _mm_or_pd(_mm_cmpeq_pd(f, _mm_set1_pd(0.5)), _mm_cmpeq_pd(x0, _mm_set1_pd(9999.5)));
  if (_mm_movemask_pd(tie)) return false;

  // Bit 0: the scale of v[0], bit 1: its sign; bits 2 and 3 the same for
  // v[1]. A sign is bit 31 of a double's upper half; a scale's mask fills
  // both halves. Of the four 32-bit lanes, 1 and 3 (0b1010) are the upper
  // halves, 0 and 2 (0b0101) lower ones.
  const unsigned pick = (static_cast<unsigned>(_mm_movemask_ps(_mm_castpd_ps(value))) & 0b1010) |
                        (static_cast<unsigned>(_mm_movemask_ps(_mm_castpd_ps(up))) & 0b0101);
  // v[1]'s digits in 16-bit lane 2, the low half of 32-bit lane 1: below
  // 10000, they fit.
  putdosfield(out, r0.text[pick & 3], kFourDigits.text[_mm_cvtsi128_si32(m)]);
  putdosfield(out + kValueWidth, r1.text[pick >> 2], kFourDigits.text[_mm_extract_epi16(m, 2)]);
  return true;
}

}  // namespace

char* putdosvalue(char* out, double v) {
  const double both[2] = {v, v};
  char text[2 * kValueWidth + 4];  // two fields and the 4 bytes past them
  if (!putdospair(text, both)) return putexp(out, v, kValueWidth, kValueDecimals);
  std::memcpy(out, text, kValueWidth);
  return out + kValueWidth;
}

char* putdosrow(char* out, const double* row, int n, double shift) {
  out = putdosenergy(out, row[0] - shift);
  int j = 1;
  for (; j < n; j += 2, out += 2 * kValueWidth) {  // two fields
    if (!putdospair(out, row + j)) {
      putdosvalue(out, row[j]);
      putdosvalue(out + kValueWidth, row[j + 1]);
    }
  }
  if (j == n) out = putdosvalue(out, row[j]);
  *out++ = '\n';
  return out;
}

// ---------------------------------------------------------------- reader

namespace {

// The scale of a field "0.DDDDE+XX" or "0.DDDDE-XX", indexed by XX plus 100
// for a minus, plus kScaleBias: 10^(+-XX - 4) as a product and a quotient
// of exact powers, so that m * times / over is one correctly rounded
// operation on the integer m. Scales beyond 10^+-22 are not exact, nor is
// any index outside the 200 of the fields: `far` marks them. With the bias
// the pair reader's index is the low byte of a sum it has anyway, and any
// byte is a safe index.
//
// kScaleBias = 6: that sum is the index plus 12550 = 49 * 256 + 6 (see
// usualpair), whose low byte is 6.
constexpr int kScaleBias = 6;
struct Scales {
  double times[256], over[256];
  std::uint64_t far[256];
  constexpr Scales() : times(), over(), far() {
    for (int b = 0; b < 256; ++b) {
      const int i = b - kScaleBias;
      // +XX below 100, -XX from 100 on; 4 less for the point before DDDD.
      const int k = (i < 100 ? i : 100 - i) - 4;
      const bool exact = i >= 0 && i < 200 && k >= -kMaxExactPow10 && k <= kMaxExactPow10;
      times[b] = exact && k >= 0 ? kPow10[k] : 1.0;
      over[b] = exact && k < 0 ? kPow10[-k] : 1.0;
      far[b] = exact ? 0 : 1;
    }
  }
};
constexpr Scales kScales;

inline unsigned digit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); }

// The usual shape of 16 bytes of value fields, "  0.DDDDE+XX" or
// " -0.DDDDE-XX" each, from the start of a field (`head`: its 12 bytes and
// the next one's first 4) or from 4 bytes before it (`tail`: the last 4 of
// the one before and its 12). Each byte must lie in [low, low + span] once
// an allowed minus is turned into the blank or plus it stands for.
//
// Per byte: its place c in a field; the digits' places 4 to 7 and 10, 11
// take '0' to '0' + 9; place 1 may hold '-' for ' ' (XOR with '-' ^ ' '
// turns one into the other), place 9 '-' for '+' (with '-' ^ '+').
struct ShapeCheck {
  alignas(16) char low[16];
  alignas(16) char span[16];
  alignas(16) char minus[16];
  constexpr explicit ShapeCheck(int from) : low(), span(), minus() {
    const char shape[] = "  0.0000E+00";
    for (int i = 0; i < 16; ++i) {
      const int c = (from + i) % 12;
      const bool digit = (c >= 4 && c <= 7) || c >= 10;
      low[i] = digit ? '0' : shape[c];
      span[i] = digit ? 9 : 0;
      minus[i] = c == 1 ? ('-' ^ ' ') : c == 9 ? ('-' ^ '+') : 0;
    }
  }
};
// The two loads of usualpair: from place 0 of a field, and from place 8.
constexpr ShapeCheck kHeadShape(0), kTailShape(8);

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i const16(const char* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// All ones where the bytes b, whose minus signs are `isminus`, have the
// shape `k`.
inline __m128i shaped(__m128i b, __m128i isminus, const ShapeCheck& k) {
  const __m128i c = _mm_xor_si128(b, _mm_and_si128(isminus, const16(k.minus)));
  const __m128i d = _mm_sub_epi8(c, const16(k.low));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, const16(k.span)), d);
}

// "    -47.434": blanks, an optional minus, 1 to 7 digits, the point and 3
// decimals. The value is an integer below 2^53 divided by 1000: exact.
// (At most 10 digits: below 10^10 < 2^53.)
inline bool usualenergy(const char* f, double& v) {
  if (f[7] != '.') return false;
  const unsigned f0 = digit(f[8]), f1 = digit(f[9]), f2 = digit(f[10]);
  if ((f0 > 9) | (f1 > 9) | (f2 > 9)) return false;
  std::uint64_t whole = 0, scale = 1;
  int i = 6;
  for (; i >= 0 && digit(f[i]) <= 9; --i, scale *= 10) whole += digit(f[i]) * scale;
  if (i == 6) return false;  // no digit before the point
  const bool negative = i >= 0 && f[i] == '-';
  if (negative) --i;
  for (; i >= 0; --i) {
    if (f[i] != ' ') return false;
  }
  // The integer of the 10 digits: the whole part times 10^3, then the
  // decimals weighted 100, 10, 1.
  const double x = static_cast<double>(whole * 1000 + f0 * 100 + f1 * 10 + f2) / 1000.0;
  v = negative ? -x : x;
  return true;
}

// The values of the two fields at f and f + 12, one in each half of the
// SSE registers, and the check of their shape, which `ok` gathers. A field
// of the usual shape is DDDD times the exact scale kScales gives for its
// exponent, or sets `far`. The loads stay within the two fields. Their
// characters 4 to 11, "DDDDE+XX", go side by side into one register; as
// 16-bit numbers, one multiply-add per field gives DDDD in two parts and,
// with the exponent's sign weighted by 50, XX plus 12550 for '+' or 12650
// for '-': the scale's index plus 12544 + kScaleBias.
//
// With '0' taken from each byte, modulo 256: '+' - '0' = 251 and '-' - '0'
// = 253, weighted 50: 12550 and 12650, 100 apart as the index wants.
// 12544 = 49 * 256 leaves the low byte to the index: XX + 6, or
// XX + 106 for a minus, at most 205.
inline void usualpair(const char* f, double* out, __m128i& ok, std::uint64_t& far) {
  const __m128i a = load16(f);      // a[0..11], b[0..3]
  const __m128i b = load16(f + 8);  // a[8..11], b[0..11]
  const __m128i dash = _mm_set1_epi8('-');
  const __m128i aminus = _mm_cmpeq_epi8(a, dash);
  const __m128i bminus = _mm_cmpeq_epi8(b, dash);
  ok = _mm_and_si128(ok,
                     _mm_and_si128(shaped(a, aminus, kHeadShape), shaped(b, bminus, kTailShape)));

  // a[4..11] in the low half (a moved up 4 bytes), b[4..11] in the high
  // half (the upper 8 bytes of the second load), less '0' each.
  const __m128i tails =
      _mm_sub_epi8(_mm_unpackhi_epi64(_mm_slli_si128(a, 4), b), _mm_set1_epi8('0'));
  const __m128i zero = _mm_setzero_si128();
  // For "DDDDE+XX": the digits 1000, 100, 10, 1; 'E' 0; the sign 50; the
  // exponent's digits 10, 1. Summed in pairs: DDDD's first two digits,
  // its last two, the sign's 12550 or 12650, XX.
  const __m128i weights = _mm_setr_epi16(1000, 100, 10, 1, 0, 50, 10, 1);
  const __m128i pa = _mm_madd_epi16(_mm_unpacklo_epi8(tails, zero), weights);
  const __m128i pb = _mm_madd_epi16(_mm_unpackhi_epi8(tails, zero), weights);
  // Both fields' four sums as 16-bit numbers (each below 32768), added in
  // pairs: lanes DDDD of a, index of a, DDDD of b, index of b, where the
  // index is kScales' plus 12544, whose low byte is zero. In a field of
  // another shape, which `ok` turns down, the sums are other numbers of the
  // same bounds.
  const __m128i sums = _mm_madd_epi16(_mm_packs_epi32(pa, pb), _mm_set1_epi16(1));
  // The indices' low bytes, in 16-bit lanes 2 and 6 (the low halves of
  // 32-bit lanes 1 and 3).
  const unsigned ia = static_cast<std::uint8_t>(_mm_extract_epi16(sums, 2));
  const unsigned ib = static_cast<std::uint8_t>(_mm_extract_epi16(sums, 6));
  far |= kScales.far[ia] | kScales.far[ib];
  // 32-bit lanes 0 and 2, the two DDDD, to lanes 0 and 1.
  const __m128d m = _mm_cvtepi32_pd(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128d times = _mm_loadh_pd(_mm_load_sd(&kScales.times[ia]), &kScales.times[ib]);
  const __m128d over = _mm_loadh_pd(_mm_load_sd(&kScales.over[ia]), &kScales.over[ib]);
  // Character 1 of a field is ' ' or '-' (a[1], and b[1] at byte 5 of the
  // second load): its mask, moved up to bit 63, byte 7 of each half (by 48
  // and by 16 bits).
  const __m128i minus = _mm_unpacklo_epi64(_mm_slli_epi64(aminus, 48), _mm_slli_epi64(bminus, 16));
  const __m128i sign = _mm_and_si128(minus, _mm_set1_epi64x(INT64_MIN));  // bit 63 alone
  const __m128d v = _mm_or_pd(_mm_div_pd(_mm_mul_pd(m, times), over), _mm_castsi128_pd(sign));
  _mm_storeu_pd(out, v);
}

}  // namespace

bool readusualrow(const char* p, int n, double* out) {
  const std::size_t width = rowwidth(static_cast<std::size_t>(n));
  if (n < 2 || p[width] != '\n' || !usualenergy(p, out[0])) return false;
  __m128i ok = _mm_set1_epi8(-1);
  std::uint64_t far = 0;
  int j = 1;
  for (; j < n; j += 2) usualpair(p + rowwidth(static_cast<std::size_t>(j) - 1), out + j, ok, far);
  // The last of an odd count goes with the one before it, read again.
  if (j == n) usualpair(p + rowwidth(static_cast<std::size_t>(n) - 2), out + n - 1, ok, far);
  // 0xFFFF: every one of the 16 bytes in shape.
  return _mm_movemask_epi8(ok) == 0xFFFF && far == 0;
}

// ---------------------------------------------------------------- count

void checkcount(std::int32_t count, std::string_view file) {
  if (count > kMostValues) {
    throw Failure(std::string(file) + ": " + std::to_string(count) +
                  " values per row are more than the " + std::to_string(kMostValues) +
                  " a row can hold");
  }
}

}  // namespace spectal
