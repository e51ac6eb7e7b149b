#include "atomnumber.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <system_error>

namespace spectal {

namespace {

constexpr std::size_t kWidth = 5;

bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool issign(char c) { return c == '+' || c == '-'; }
bool isexponent(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

// Passed over before an item; a line feed counts here but does not end an item.
bool isseparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool endsitem(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')' || c == '*';
}

// The characters a numeric item may hold, and where. Letters other than the
// exponent letters (so also the I and N of "inf" and "nan") refuse the item.
bool validitem(std::string_view item) {
  bool point = false;
  bool exponent = false;
  bool lastsign = false;
  bool digitsince = false;  // a digit since the start or the last sign
  for (const char c : item) {
    if (isdigit(c)) {
      digitsince = true;
      lastsign = false;
    } else if (issign(c)) {
      if (lastsign) return false;
      lastsign = true;
      digitsince = false;
    } else if (c == '.') {
      if (point) return false;
      point = true;
      lastsign = false;
    } else if (isexponent(c)) {
      if (exponent || !digitsince) return false;
      exponent = true;
      lastsign = false;
    } else {
      return false;
    }
  }
  // Covers an item without digits and one that ends in a sign.
  return digitsince;
}

// Optional sign, then digits only. Five characters stay far inside int32.
std::optional<std::int32_t> wholenumber(std::string_view item) {
  std::size_t i = 0;
  const bool negative = !item.empty() && item[0] == '-';
  if (!item.empty() && issign(item[0])) ++i;
  if (i == item.size()) return std::nullopt;
  std::int32_t v = 0;
  for (; i < item.size(); ++i) {
    if (!isdigit(item[i])) return std::nullopt;
    v = v * 10 + (item[i] - '0');
  }
  return negative ? -v : v;
}

// A decimal real, cut toward zero. Rewritten into the form from_chars takes:
// no '+' sign, 'e' as the only exponent letter, digits on both sides of the
// point and an explicit exponent.
std::optional<std::int32_t> realnumber(std::string_view item) {
  char buf[32];
  std::size_t n = 0;
  std::size_t i = 0;
  const auto copydigits = [&] {
    const std::size_t from = n;
    for (; i < item.size() && isdigit(item[i]); ++i) buf[n++] = item[i];
    return n - from;
  };

  // Mantissa: optional sign, digits with at most one point among them.
  if (i < item.size() && issign(item[i])) {
    if (item[i] == '-') buf[n++] = '-';
    ++i;
  }
  std::size_t digits = copydigits();
  if (digits == 0) buf[n++] = '0';
  buf[n++] = '.';
  if (i < item.size() && item[i] == '.') ++i;
  const std::size_t fraction = copydigits();
  if (fraction == 0) buf[n++] = '0';
  digits += fraction;
  if (digits == 0) return std::nullopt;

  // Exponent: a letter with an optional signed whole number (a bare letter
  // means 0), or a sign alone followed by a whole number.
  buf[n++] = 'e';
  if (i < item.size()) {
    const bool letter = isexponent(item[i]);
    if (letter) ++i;
    const bool sign = i < item.size() && issign(item[i]);
    if (!letter && !sign) return std::nullopt;
    if (sign) buf[n++] = item[i++];
    if (copydigits() == 0) {
      if (sign) return std::nullopt;
      buf[n++] = '0';
    }
    if (i != item.size()) return std::nullopt;
  } else {
    buf[n++] = '0';
  }

  // Out of range can only mean too large: five characters write no
  // magnitude below 1e-100.
  double d = 0.0;
  const auto [end, ec] = std::from_chars(buf, buf + n, d);
  if (ec != std::errc{} || end != buf + n) return std::nullopt;
  const double t = std::trunc(d);
  if (t < -2147483648.0 || t > 2147483647.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

// One pass over the window: skip separators, decide by the first character,
// then read a numeric item, which may be a repeat form that sends the scan
// back to the separators.
class Scanner {
 public:
  explicit Scanner(const AtomText& text) : text_(text) {}

  AtomReading read(std::int32_t& value) {
    for (;;) {
      // Separators; running out of text here is the end of the input.
      while (pos_ < kWidth && isseparator(text_.c[pos_])) ++pos_;
      if (pos_ == kWidth) return AtomReading::end;

      // First character.
      const char c = text_.c[pos_];
      if (c == ',' || c == '/') return AtomReading::novalue;
      if (c == '(') {
        if (parenthesis_) return AtomReading::failure;
        parenthesis_ = true;
        ++pos_;
        continue;
      }
      if (c == ')' || c == '\'' || c == '"') return AtomReading::failure;
      if (const std::optional<std::int32_t> truth = truthvalue()) {
        value = *truth;
        return AtomReading::number;
      }

      // Numeric item.
      const std::size_t start = pos_;
      while (pos_ < kWidth && !endsitem(text_.c[pos_])) ++pos_;
      const std::string_view item(text_.c + start, pos_ - start);
      if (!validitem(item)) return AtomReading::failure;

      // Repeat form "r*x": r must be whole, its value is not used.
      if (pos_ < kWidth && text_.c[pos_] == '*') {
        if (!wholenumber(item)) return AtomReading::failure;
        ++pos_;
        if (pos_ == kWidth || text_.c[pos_] == ' ' || text_.c[pos_] == '\t') {
          return AtomReading::novalue;
        }
        continue;
      }

      const bool real = item.find_first_of(".EeDdQq") != std::string_view::npos;
      const std::optional<std::int32_t> v = real ? realnumber(item) : wholenumber(item);
      if (!v) return AtomReading::failure;
      value = *v;
      return AtomReading::number;
    }
  }

 private:
  // T, F, .T or .F (either case) read as -1 or 0, whatever follows them.
  std::optional<std::int32_t> truthvalue() const {
    const bool point = text_.c[pos_] == '.' && pos_ + 1 < kWidth;
    const char c = text_.c[point ? pos_ + 1 : pos_];
    if (c == 'T' || c == 't') return -1;
    if (c == 'F' || c == 'f') return 0;
    return std::nullopt;
  }

  AtomText text_;
  std::size_t pos_ = 0;
  bool parenthesis_ = false;  // one opening parenthesis is allowed per reading
};

}  // namespace

AtomText atomtext(std::string_view argument) {
  AtomText t;
  for (std::size_t i = 0; i < kWidth; ++i) t.c[i] = i < argument.size() ? argument[i] : ' ';
  return t;
}

AtomReading readatom(std::string_view argument, std::int32_t& value) {
  return Scanner(atomtext(argument)).read(value);
}

}  // namespace spectal
