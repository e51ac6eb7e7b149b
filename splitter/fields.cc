#include "fields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "digits.h"
#include "pow10.h"

namespace spectal {
namespace {

// 10^k for k from -25 to 25, rounded: close enough to settle a decimal
// exponent except within an ulp of a power of ten.
constexpr int kPow10NearBias = 25;
constexpr double kPow10Near[51] = {
    1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
    1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,
    1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25};

// Below 2^31 every k + 0.5 is a double, and the integer part of a double
// converts with one instruction in both builds.
constexpr double kTwo31 = 2147483648.0;

// A double has at most 767 significant digits and 1074 decimals; beyond
// these its exact decimal expansion is zeros.
constexpr int kMaxSignificant = 780;
constexpr int kMaxDecimals = 1080;

char* fill(char* out, char c, int n) {
  if (n <= 0) return out;
  std::memset(out, c, static_cast<std::size_t>(n));
  return out + n;
}

char* copy(char* out, const char* s, int n) {
  if (n <= 0) return out;
  std::memcpy(out, s, static_cast<std::size_t>(n));
  return out + n;
}

char* stars(char* out, int w) { return fill(out, '*', w); }

// w - n blanks, then the n characters of s (n <= w).
char* right(char* out, int w, const char* s, int n) { return copy(fill(out, ' ', w - n), s, n); }

// Blanks over the w places of a field, before its text is written over
// their right end. Up to 16 places take two overlapping stores and no call.
void blank_field(char* out, int w) {
  if (w >= 8 && w <= 16) {
    std::memcpy(out, &kBlanks, 8);
    std::memcpy(out + w - 8, &kBlanks, 8);
  } else if (w >= 4 && w < 8) {
    std::memcpy(out, &kBlanks, 4);
    std::memcpy(out + w - 4, &kBlanks, 4);
  } else {
    fill(out, ' ', w);
  }
}

// The 4 characters of an exponent: "E+01", "E-99", "-100", "+309".
char* put_exponent(char* p, int e) {
  char sign = e < 0 ? '-' : '+';
  unsigned a = e < 0 ? 0u - static_cast<unsigned>(e) : static_cast<unsigned>(e);
  if (a < 100) {
    p[0] = 'E';
    p[1] = sign;
  } else {
    p[0] = sign;
    p[1] = static_cast<char>('0' + a / 100);
  }
  std::memcpy(p + 2, kPairs + 2 * (a % 100), 2);
  return p + 4;
}

double scale10(double a, int s) { return s >= 0 ? a * kPow10[s] : a / kPow10[-s]; }

// The D digits m and exponent e of a > 0 as 0.m times 10^e, by scaling a
// with an exact power of ten so that its D digits stand before the point,
// then rounding as putfixed does. False when that is not provably exact
// (a scale beyond 10^22, or x at k + .5 after a division or a multiply by
// more than 10^11). D <= 9 keeps 10^D below 2^31.
template <int D>
bool exp_digits(double a, std::uint32_t& m, int& e) {
  static_assert(D >= 1 && D <= 9);
  int be = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1023;
  if (be < -80 || be > 80) return false;
  // floor(be log10 2) is the decimal exponent of a, or one less; a look at
  // the next power of ten nearly always settles which. Where the rounded
  // power misleads, the checks on x below catch it.
  int t = (be * 78913) >> 18;
  t += a >= kPow10Near[t + 1 + kPow10NearBias];
  int s = D - 1 - t;
  if (s < -kMaxExactPow10 || s > kMaxExactPow10) return false;
  constexpr double lo = kPow10[D - 1];
  constexpr double hi = kPow10[D];
  double x = scale10(a, s);
  // Rounding is monotonic and hi is a double: x > hi means the exact
  // product is above 10^D too, and one step of ten brings it in.
  if (x > hi) {
    if (--s < -kMaxExactPow10) return false;
    x = scale10(a, s);
  }
  e = D - s;
  if (x == hi) {
    // The exact product is within a tiny fraction of 10^D, on either side:
    // either way the digits round up to 10^D and carry.
    m = kPow10u[D - 1];
    ++e;
    return true;
  }
  if (!(x >= lo && x < hi)) return false;
  auto k = static_cast<std::int32_t>(x);
  double f = x - k;
  if (f != 0.5) {
    m = static_cast<std::uint32_t>(k) + (f > 0.5);
  } else if (s >= 0 && s <= 11) {
    m = round_half(a, s, k, x);
  } else {
    return false;
  }
  if (m == kPow10u[D]) {
    m = kPow10u[D - 1];
    ++e;
  }
  return true;
}

char* putfixed_special(char* out, double v, int w) {
  if (std::isnan(v)) return w < 3 ? stars(out, w) : right(out, w, "NaN", 3);
  if (v > 0) {
    if (w >= 8) return right(out, w, "Infinity", 8);
    if (w >= 3) return right(out, w, "Inf", 3);
  } else {
    if (w >= 9) return right(out, w, "-Infinity", 9);
    if (w >= 4) return right(out, w, "-Inf", 4);
  }
  return stars(out, w);
}

// Layout of a fixed field once the sign is known and the integer part has
// `ilen` digits ("0" counts as one): the number of leading blanks, or -1
// for asterisks. Sets `drop` when the "0" before the point must go.
int fixed_layout(int w, bool neg, int ilen, bool int_zero, int d, bool& drop) {
  int len = neg + ilen + 1 + d;
  drop = false;
  if (len <= w) return w - len;
  if (int_zero && len - 1 <= w) {
    drop = true;
    return w - len + 1;
  }
  return -1;
}

// Leading blanks of an exponent field, or -1 for asterisks; sets `drop` as
// above. The length does not depend on the value: the exponent part always
// takes 4 characters.
int exp_layout(int w, bool neg, int d, bool& drop) {
  int len = neg + d + 6;
  drop = false;
  if (len <= w) return w - len;
  if (len - 1 <= w) {
    drop = true;
    return w - len + 1;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- writers

char* putfixed_reference(char* out, double v, int w, int d) {
  w = std::max(w, 0);
  d = std::max(d, 0);
  if (!std::isfinite(v)) return putfixed_special(out, v, w);
  if (d >= w) return stars(out, w);  // even ".ddd" needs d + 1 places

  int prec = std::min(d, kMaxDecimals);
  char buf[320 + kMaxDecimals];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, prec);
  const char* dot = prec > 0 ? r.ptr - prec - 1 : r.ptr;
  int ilen = static_cast<int>(dot - buf);
  bool nonzero = std::any_of(buf, r.ptr, [](char c) { return c > '0' && c <= '9'; });
  bool neg = std::signbit(v) && nonzero;

  bool drop;
  int blanks = fixed_layout(w, neg, ilen, ilen == 1 && buf[0] == '0', d, drop);
  if (blanks < 0) return stars(out, w);
  out = fill(out, ' ', blanks);
  if (neg) *out++ = '-';
  if (!drop) out = copy(out, buf, ilen);
  *out++ = '.';
  out = copy(out, dot + 1, prec);
  return fill(out, '0', d - prec);
}

namespace {

// x = |v| 10^D is the correctly rounded product. Below 2^31 every k + 0.5
// is a double, and rounding is monotonic, so x's fraction is on the same
// side of .5 as that of the exact product unless it is .5 itself; then
// round_half finds the side. x >= .5 there, so |v| is a normal double.
template <int D>
char* putfixed_fast(char* out, double v, int w) {
  double x = std::fabs(v) * kPow10[D];
  if (!(x < kTwo31) || w < 0) return putfixed_reference(out, v, w, D);  // also NaN, Inf
  auto k = static_cast<std::int32_t>(x);
  double f = x - k;
  std::uint32_t n =
      f != 0.5 ? static_cast<std::uint32_t>(k) + (f > 0.5) : round_half(std::fabs(v), D, k, x);
  std::uint32_t ip = n / kPow10u[D];
  std::uint32_t fp = n % kPow10u[D];
  int ilen = digits10(ip);
  bool neg = std::signbit(v) && n != 0;
  bool drop;
  if (fixed_layout(w, neg, ilen, ip == 0, D, drop) < 0) return stars(out, w);
  blank_field(out, w);
  char* end = out + w;
  char* p = back_digits(end, fp, D);
  *--p = '.';
  if (!drop) p = back_digits(p, ip, ilen);
  if (neg) p[-1] = '-';
  return end;
}

template <int D>
char* putexp_fast(char* out, double v, int w) {
  std::uint32_t m;
  int e;
  if (!std::isfinite(v) || v == 0 || !exp_digits<D>(std::fabs(v), m, e)) {
    return putexp_reference(out, v, w, D);
  }
  bool neg = std::signbit(v);
  bool drop;
  int blanks = exp_layout(std::max(w, 0), neg, D, drop);
  if (blanks < 0) return stars(out, w);
  blank_field(out, w);
  out += blanks;
  if (neg) *out++ = '-';
  if (!drop) *out++ = '0';
  *out++ = '.';
  out += D;
  back_digits(out, m, D);
  return put_exponent(out, e);
}

// The shortcut for each number of decimals (or digits) that it serves.
using Writer = char* (*)(char*, double, int);
constexpr Writer kFixedFast[] = {
    putfixed_fast<0>, putfixed_fast<1>, putfixed_fast<2>, putfixed_fast<3>, putfixed_fast<4>,
    putfixed_fast<5>, putfixed_fast<6>, putfixed_fast<7>, putfixed_fast<8>, putfixed_fast<9>};
constexpr Writer kExpFast[] = {nullptr,        putexp_fast<1>, putexp_fast<2>, putexp_fast<3>,
                               putexp_fast<4>, putexp_fast<5>, putexp_fast<6>, putexp_fast<7>,
                               putexp_fast<8>, putexp_fast<9>};

}  // namespace

char* putfixed(char* out, double v, int w, int d) {
  if (d >= 0 && d <= 9) return kFixedFast[d](out, v, w);
  return putfixed_reference(out, v, w, d);
}

char* putexp_reference(char* out, double v, int w, int d) {
  w = std::max(w, 0);
  if (std::isnan(v)) {
    if (w < 4) return stars(out, w);
    return fill(copy(out, " NaN", 4), ' ', w - 4);
  }
  if (std::isinf(v)) {
    const char* s = v < 0 ? " -Infinity" : " Infinity";
    int n = v < 0 ? 10 : 9;
    if (w < n) return stars(out, w);
    return fill(copy(out, s, n), ' ', w - n);
  }
  if (d < 1) return stars(out, w);

  bool neg = std::signbit(v) && v != 0;
  bool drop;
  int blanks = exp_layout(w, neg, d, drop);
  if (blanks < 0) return stars(out, w);
  out = fill(out, ' ', blanks);
  if (neg) *out++ = '-';
  if (!drop) *out++ = '0';
  *out++ = '.';
  if (v == 0) return copy(fill(out, '0', d), "E+00", 4);

  // "D.DDDe+XX": the first digit, then prec digits after the point.
  int prec = std::min(d - 1, kMaxSignificant);
  char buf[kMaxSignificant + 16];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, prec);
  *out++ = buf[0];
  out = copy(out, buf + 2, prec);
  out = fill(out, '0', d - 1 - prec);
  const char* ep = buf + (prec > 0 ? prec + 2 : 1) + 1;  // after the 'e'
  int x = 0;
  std::from_chars(ep + 1, r.ptr, x);
  return put_exponent(out, (*ep == '-' ? -x : x) + 1);
}

char* putexp(char* out, double v, int w, int d) {
  if (d >= 1 && d <= 9) return kExpFast[d](out, v, w);
  return putexp_reference(out, v, w, d);
}

char* putint(char* out, std::int32_t v, int w, int m) {
  w = std::max(w, 0);
  m = std::max(m, 1);
  bool neg = v < 0;
  std::uint32_t mag = neg ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  int nd = digits10(mag);
  int n = std::max(nd, m);
  if (n > w - neg) return stars(out, w);
  char* end = out + w;
  char* p = back_digits(end, mag, nd);
  p -= n - nd;
  fill(p, '0', n - nd);
  if (neg) *--p = '-';
  fill(out, ' ', static_cast<int>(p - out));
  return end;
}

char* putintmin(char* out, std::int32_t v) {
  bool neg = v < 0;
  std::uint32_t mag = neg ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  if (neg) *out++ = '-';
  int nd = digits10(mag);
  back_digits(out + nd, mag, nd);
  return out + nd;
}

char* puttext(char* out, std::string_view s, int w) {
  w = std::max(w, 0);
  if (s.size() >= static_cast<std::size_t>(w)) return copy(out, s.data(), w);
  return right(out, w, s.data(), static_cast<int>(s.size()));
}

// ---------------------------------------------------------------- readers

bool readreal_reference(std::string_view field, int d, double& v) {
  d = std::max(d, 0);
  const char* p = field.data();
  const char* end = p + field.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // The next character that is not a blank, or -1 at the end. From here
  // on a tab is just a character that does not belong.
  auto peek = [&]() -> int {
    while (p < end && *p == ' ') ++p;
    return p < end ? static_cast<unsigned char>(*p) : -1;
  };
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

  int c = peek();
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++p;
    c = peek();
  }

  if (c == 'n' || c == 'N' || c == 'i' || c == 'I') {
    char word[9];
    int n = 0;
    for (; (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; ++p, c = peek()) {
      if (n == 9) return false;
      word[n++] = static_cast<char>(c | 0x20);
    }
    if (c != -1) return false;
    std::string_view wv(word, static_cast<std::size_t>(n));
    if (wv == "nan") {
      v = std::numeric_limits<double>::quiet_NaN();
    } else if (wv == "inf" || wv == "infinity") {
      v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else {
      return false;
    }
    return true;
  }

  // Significant digits go to buf; past kMaxSignificant only whether any
  // of the rest is nonzero matters for the rounding.
  char buf[kMaxSignificant + 32];
  int nk = 0;
  std::int64_t dropped = 0;
  std::int64_t decimals = 0;
  bool sticky = false;
  bool point = false;
  for (;; ++p, c = peek()) {
    if (is_digit(c)) {
      decimals += point;
      if (nk == 0 && c == '0') continue;
      if (nk < kMaxSignificant) {
        buf[nk++] = static_cast<char>(c);
      } else {
        ++dropped;
        sticky |= c != '0';
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  std::int64_t ex = 0;
  int lc = c | 0x20;
  if (lc == 'e' || lc == 'd' || lc == 'q' || c == '+' || c == '-') {
    if (c != '+' && c != '-') {
      ++p;
      c = peek();
    }
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++p;
      c = peek();
    }
    // Saturates: any exponent this large over- or underflows anyway.
    for (; is_digit(c); ++p, c = peek()) {
      if (ex < 1000000000) ex = ex * 10 + (c - '0');
    }
    if (eneg) ex = -ex;
  }
  if (c != -1) return false;

  if (nk == 0) {
    v = neg ? -0.0 : 0.0;
    return true;
  }
  std::int64_t scale = ex + dropped - (point ? decimals : d);
  if (sticky) {
    buf[nk++] = '1';
    --scale;
  }
  // The value lies in [10^(mag-1), 10^mag).
  std::int64_t mag = nk + scale;
  double r = 0;
  if (mag > 310) return false;
  if (mag >= -330) {
    char* q = buf + nk;
    *q++ = 'e';
    q = std::to_chars(q, buf + sizeof buf, scale).ptr;
    auto res = std::from_chars(buf, q, r);
    if (res.ec == std::errc::result_out_of_range) {
      if (mag > 0) return false;
      r = 0;
    }
  }
  v = neg ? -r : r;
  return true;
}

bool readreal(std::string_view field, int d, double& v) {
  // The common shapes: blanks, sign, digits with a point, an E exponent,
  // blanks. Up to 19 digits make an exact integer mantissa; when it is at
  // most 2^53 and the scale at most 10^22, one IEEE multiply or divide of
  // two exact values gives the correctly rounded result. Anything else
  // takes the general route.
  const char* p = field.data();
  const char* end = p + field.size();
  if (d < 0 || d > kMaxExactPow10) return readreal_reference(field, d, v);
  while (p < end && *p == ' ') ++p;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) {
    neg = *p == '-';
    ++p;
  }
  // Leading zeros count as digits here: no field of ours has 19 digits.
  std::uint64_t mant = 0;  // may wrap past 19 digits; those go the general way
  auto digits = [&] {
    const char* from = p;
    for (unsigned c; p < end && (c = static_cast<unsigned>(*p - '0')) < 10; ++p)
      mant = mant * 10 + c;
    return p - from;
  };
  std::ptrdiff_t nd = digits();
  std::ptrdiff_t decimals = d;
  if (p < end && *p == '.') {
    ++p;
    decimals = digits();
    nd += decimals;
  }
  if (nd > 19) return readreal_reference(field, d, v);
  int ex = 0;
  if (p < end && ((*p | 0x20) == 'e' || *p == '+' || *p == '-')) {
    if (*p != '+' && *p != '-') ++p;
    bool eneg = false;
    if (p < end && (*p == '+' || *p == '-')) {
      eneg = *p == '-';
      ++p;
    }
    for (unsigned c, n = 0; p < end && (c = static_cast<unsigned>(*p - '0')) < 10; ++p) {
      if (++n > 4) return readreal_reference(field, d, v);
      ex = ex * 10 + static_cast<int>(c);
    }
    if (eneg) ex = -ex;
  }
  while (p < end && *p == ' ') ++p;
  if (p != end) return readreal_reference(field, d, v);

  if (mant == 0) {
    v = neg ? -0.0 : 0.0;
    return true;
  }
  int scale = ex - static_cast<int>(decimals);
  if (mant > (std::uint64_t{1} << 53) || scale < -kMaxExactPow10 || scale > kMaxExactPow10) {
    return readreal_reference(field, d, v);
  }
  double r = scale10(static_cast<double>(static_cast<std::int64_t>(mant)), scale);
  v = neg ? -r : r;
  return true;
}

bool readint(std::string_view field, std::int32_t& v) {
  bool neg = false;
  bool seen = false;
  std::int64_t acc = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !seen) {
      neg = c == '-';
      seen = true;
      continue;
    }
    seen = true;
    auto dg = static_cast<unsigned>(c - '0');
    if (dg > 9) return false;
    acc = acc * 10 + dg;
    if (acc > std::int64_t{1} << 31) return false;
  }
  if (neg) acc = -acc;
  if (acc > std::numeric_limits<std::int32_t>::max()) return false;
  v = static_cast<std::int32_t>(acc);
  return true;
}

// ---------------------------------------------------------------- lines

namespace {

// Whether s[0, n) holds a comma. Commas are rare and this runs for every
// numeric field, so fields of 8 to 16 characters take two overlapping words
// and no loop: a byte of x ^ ",,,,,,,," is zero where a comma stands.
bool has_comma(const char* s, std::size_t n) {
  auto zeros = [](const char* at) {
    std::uint64_t x;
    std::memcpy(&x, at, 8);
    x ^= 0x2c2c2c2c2c2c2c2c;
    return (x - 0x0101010101010101) & ~x;  // high bit set in a zero byte (exact: any or none)
  };
  if (n >= 8 && n <= 16) return ((zeros(s) | zeros(s + n - 8)) & 0x8080808080808080) != 0;
  return std::find(s, s + n, ',') != s + n;
}

}  // namespace

std::string_view FieldCursor::numeric(int w) {
  std::string_view f = text(w);
  if (!has_comma(f.data(), f.size())) return f;
  std::size_t i = f.find(',');
  // text() moved on by w; the next field starts right after the comma.
  pos_ = pos_ - (w > 0 ? static_cast<std::size_t>(w) : 0) + i + 1;
  return f.substr(0, i);
}

std::string_view FieldCursor::text(int w) {
  std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 0;
  std::string_view f = line_.substr(std::min(pos_, line_.size()), n);
  pos_ += n;
  return f;
}

void readtext(std::string_view field, int w, char* dst, int L) {
  if (L <= 0) return;
  std::size_t have = std::min(field.size(), static_cast<std::size_t>(std::max(w, 0)));
  std::size_t from = w > L ? static_cast<std::size_t>(w - L) : 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(L); ++i) {
    std::size_t at = from + i;
    dst[i] = at < have ? field[at] : ' ';
  }
}

}  // namespace spectal
