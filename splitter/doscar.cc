#include "doscar.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "failure.h"
#include "pow10.h"

namespace spectal {

std::unique_ptr<LineReader> Doscar::open() const {
  if (bytes) return std::make_unique<LineReader>(*bytes, "DOSCAR");
  return openlines(path.c_str(), "DOSCAR");
}

namespace {
[[noreturn]] void notanumber(const LineReader& in, std::size_t column, std::string_view field) {
  std::string place = ", column";
  if (field.size() > 1) place += "s";
  place += " " + std::to_string(column);
  if (field.size() > 1) place += "-" + std::to_string(column + field.size() - 1);
  in.fail("not a number: \"" + std::string(field) + "\"", place);
}
}  // namespace

double realfield(const LineReader& in, FieldCursor& row, int w, int d) {
  std::size_t column = row.column();
  std::string_view field = row.numeric(w);
  double v;
  if (!readreal(field, d, v)) notanumber(in, column, field);
  return v;
}

std::int32_t intfield(const LineReader& in, FieldCursor& row, int w) {
  std::size_t column = row.column();
  std::string_view field = row.numeric(w);
  std::int32_t v;
  if (!readint(field, v)) notanumber(in, column, field);
  return v;
}

namespace {

// The scale of a field "0.DDDDE+XX" or "0.DDDDE-XX", indexed by XX plus 100
// for a minus, plus kScaleBias: 10^(+-XX - 4) as a product and a quotient
// of exact powers, so that m * times / over is one correctly rounded
// operation on the integer m. Scales beyond 10^+-22 are not exact, nor is
// any index outside the 200 of the fields: `far` marks them. With the bias
// the pair reader's index is the low byte of a sum it has anyway, and any
// byte is a safe index.
constexpr int kScaleBias = 6;
struct Scales {
  double times[256], over[256];
  std::uint64_t far[256];
  constexpr Scales() : times(), over(), far() {
    for (int b = 0; b < 256; ++b) {
      const int i = b - kScaleBias;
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
inline void usualpair(const char* f, double* out, __m128i& ok, std::uint64_t& far) {
  const __m128i a = load16(f);      // a[0..11], b[0..3]
  const __m128i b = load16(f + 8);  // a[8..11], b[0..11]
  const __m128i dash = _mm_set1_epi8('-');
  const __m128i aminus = _mm_cmpeq_epi8(a, dash);
  const __m128i bminus = _mm_cmpeq_epi8(b, dash);
  ok = _mm_and_si128(ok,
                     _mm_and_si128(shaped(a, aminus, kHeadShape), shaped(b, bminus, kTailShape)));

  const __m128i tails =
      _mm_sub_epi8(_mm_unpackhi_epi64(_mm_slli_si128(a, 4), b), _mm_set1_epi8('0'));
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights = _mm_setr_epi16(1000, 100, 10, 1, 0, 50, 10, 1);
  const __m128i pa = _mm_madd_epi16(_mm_unpacklo_epi8(tails, zero), weights);
  const __m128i pb = _mm_madd_epi16(_mm_unpackhi_epi8(tails, zero), weights);
  // Both fields' four sums as 16-bit numbers (each below 32768), added in
  // pairs: lanes DDDD of a, index of a, DDDD of b, index of b, where the
  // index is kScales' plus 12544, whose low byte is zero. In a field of
  // another shape, which `ok` turns down, the sums are other numbers of the
  // same bounds.
  const __m128i sums = _mm_madd_epi16(_mm_packs_epi32(pa, pb), _mm_set1_epi16(1));
  const unsigned ia = static_cast<std::uint8_t>(_mm_extract_epi16(sums, 2));
  const unsigned ib = static_cast<std::uint8_t>(_mm_extract_epi16(sums, 6));
  far |= kScales.far[ia] | kScales.far[ib];
  const __m128d m = _mm_cvtepi32_pd(_mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128d times = _mm_loadh_pd(_mm_load_sd(&kScales.times[ia]), &kScales.times[ib]);
  const __m128d over = _mm_loadh_pd(_mm_load_sd(&kScales.over[ia]), &kScales.over[ib]);
  // Character 1 of a field is ' ' or '-' (a[1], and b[1] at byte 5 of the
  // second load): its mask, moved up to bit 63.
  const __m128i minus = _mm_unpacklo_epi64(_mm_slli_epi64(aminus, 48), _mm_slli_epi64(bminus, 16));
  const __m128i sign = _mm_and_si128(minus, _mm_set1_epi64x(INT64_MIN));
  const __m128d v = _mm_or_pd(_mm_div_pd(_mm_mul_pd(m, times), over), _mm_castsi128_pd(sign));
  _mm_storeu_pd(out, v);
}

}  // namespace

bool readusualrow(const char* p, int n, double* out) {
  const std::size_t width = 11 + 12 * static_cast<std::size_t>(n);
  if (n < 2 || p[width] != '\n' || !usualenergy(p, out[0])) return false;
  __m128i ok = _mm_set1_epi8(-1);
  std::uint64_t far = 0;
  int j = 1;
  for (; j < n; j += 2) usualpair(p + 12 * static_cast<std::size_t>(j) - 1, out + j, ok, far);
  // The last of an odd count goes with the one before it, read again.
  if (j == n) usualpair(p + 12 * static_cast<std::size_t>(n - 1) - 1, out + n - 1, ok, far);
  return _mm_movemask_epi8(ok) == 0xFFFF && far == 0;
}

void readrow(LineReader& in, int n, double* out) {
  // Usual case: the row just as the program writes it, read in place.
  const std::size_t width = 11 + 12 * static_cast<std::size_t>(n);
  const char* p = in.peek(width + 1);
  if (p && readusualrow(p, n, out)) {
    in.advance(width + 1);
    return;
  }

  const std::string_view line = in.next();
  const std::size_t span = std::min(line.size(), width);
  if (std::memchr(line.data(), ',', span) != nullptr) {
    // A comma moves the fields that follow it: walk them one by one.
    FieldCursor row(line);
    out[0] = realfield(in, row, 11, 3);
    for (int j = 1; j <= n; ++j) out[j] = realfield(in, row, 12, 4);
    return;
  }
  // Every field at its fixed columns.
  auto field = [&](std::size_t start, std::size_t w) {
    return start >= line.size() ? std::string_view() : line.substr(start, w);
  };
  if (!readreal(field(0, 11), 3, out[0])) notanumber(in, 1, field(0, 11));
  for (int j = 1; j <= n; ++j) {
    std::size_t start = 12 * static_cast<std::size_t>(j) - 1;
    std::string_view f = field(start, 12);
    if (!readreal(f, 4, out[j])) notanumber(in, start + 1, f);
  }
}

void checkcount(std::int32_t count, std::string_view file) {
  if (count > 99) {
    throw Failure(std::string(file) + ": " + std::to_string(count) +
                  " values per row are more than the 99 a row can hold");
  }
}

}  // namespace spectal
