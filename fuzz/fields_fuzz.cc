// The field readers on any characters. Byte 0 picks the reader and its
// parameters; the rest is the field or the line.
//
// Checked besides the sanitizers' own findings:
//  - readreal agrees bit for bit with readreal_reference (d 3, 4 and 8);
//  - a value read is written again by putexp and putfixed in the widths the
//    program uses, each exactly w characters, the same as the reference
//    writers give, and the exponent field reads back; so is a DOS row of it
//    by putdosrow;
//  - readint agrees with a plain model of the integer field;
//  - FieldCursor hands out pieces of the line in order, none holding a
//    comma (numeric) or each exactly the next w characters (text);
//  - a DOS row that readusualrow takes gives the values that the general
//    field reader gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "broken.h"
#include "dosrow.h"
#include "fields.h"

namespace {

using namespace spectal;

bool same(double a, double b) {
  if (a != a && b != b) return true;  // any NaN is the NaN
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Writes v in every field the program writes, by both routes.
void rewrite(double v, std::string_view input) {
  struct Field {
    bool exp;
    int w, d;
  };
  static constexpr Field kFields[] = {{true, 12, 4}, {false, 11, 3}, {false, 8, 3}, {false, 16, 8}};
  for (const Field& f : kFields) {
    char a[64], b[64];
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    char* ea = f.exp ? putexp(a, v, f.w, f.d) : putfixed(a, v, f.w, f.d);
    char* eb = f.exp ? putexp_reference(b, v, f.w, f.d) : putfixed_reference(b, v, f.w, f.d);
    if (ea != a + f.w || eb != b + f.w) broken("a writer's field is not w characters", input);
    if (std::memcmp(a, b, sizeof a) != 0) broken("writer and reference writer differ", input);
    for (int i = 0; i < f.w; ++i) {
      if (a[i] < 32 || a[i] > 126) broken("a writer put a character that is not printable", input);
    }
    if (f.exp) {
      double back;
      if (!readreal(std::string_view(a, 12), 4, back))
        broken("an exponent field does not read back", input);
    }
  }
  // The DOS-row writer, whose values go two at a time: v next to itself,
  // next to a zero, and alone at the end.
  const double row[] = {v, v, v, 0.0, v, -v};
  char line[128], want[128];
  char* end = putdosrow(line, row, 5, 0.0);
  char* w = putfixed_reference(want, v, 11, 3);
  for (int j = 1; j <= 5; ++j) w = putexp_reference(w, row[j], 12, 4);
  *w++ = '\n';
  if (end - line != w - want || std::memcmp(line, want, static_cast<std::size_t>(w - want)) != 0)
    broken("putdosrow and the reference writers differ", input);
}

void realfield(std::string_view field, int d) {
  double v = 0, r = 0;
  const bool ok = readreal(field, d, v);
  const bool rok = readreal_reference(field, d, r);
  if (ok != rok) broken("readreal and the reference reader disagree on success", field);
  if (!ok) return;
  if (!same(v, r)) broken("readreal and the reference reader read different values", field);
  rewrite(v, field);
}

// The integer field: blanks anywhere ignored; an optional sign, then digits;
// blank or sign alone is 0; out of the 32-bit range fails.
bool intmodel(std::string_view field, std::int32_t& v) {
  std::string s;
  for (char c : field) {
    if (c != ' ') s += c;
  }
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long long acc = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    acc = acc * 10 + (s[i] - '0');
    if (acc > (1ll << 31)) return false;
  }
  if (neg) acc = -acc;
  if (acc > 2147483647ll) return false;
  v = static_cast<std::int32_t>(acc);
  return true;
}

void intfield(std::string_view field) {
  std::int32_t v = 77, m = 77;
  const bool ok = readint(field, v);
  if (ok != intmodel(field, m)) broken("readint: success differs from the model", field);
  if (ok && v != m) broken("readint: value differs from the model", field);
  if (!ok && v != 77) broken("readint stored a value on failure", field);
}

// Widths from the bytes of `widths`, applied to the line in turn.
void cursor(std::string_view widths, std::string_view line, bool text) {
  FieldCursor c(line);
  std::size_t pos = 0;  // where the next field starts, as the model says
  for (unsigned char b : widths) {
    const int w = static_cast<int>(b % 40) - 2;  // a few widths below 1 too
    if (c.column() != pos + 1) broken("FieldCursor: column out of step", line);
    const std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 0;
    const std::string_view want = pos < line.size() ? line.substr(pos, n) : std::string_view();
    const std::string_view f = text ? c.text(w) : c.numeric(w);
    if (!f.empty() && (f.data() < line.data() || f.data() + f.size() > line.data() + line.size())) {
      broken("FieldCursor: a field outside the line", line);
    }
    if (text || want.find(',') == std::string_view::npos) {
      if (f != want) broken("FieldCursor: not the next w characters", line);
      pos += n;
    } else {
      const std::size_t comma = want.find(',');
      if (f != want.substr(0, comma))
        broken("FieldCursor: not the characters before the comma", line);
      pos += comma + 1;
    }
  }
  if (c.column() != pos + 1) broken("FieldCursor: column out of step", line);
}

void textfield(std::string_view field, int w, int L) {
  char dst[64];
  std::memset(dst, 0, sizeof dst);
  readtext(field, w, dst, L);
  for (int i = 0; i < L; ++i) {
    const std::size_t at =
        static_cast<std::size_t>(w > L ? w - L : 0) + static_cast<std::size_t>(i);
    const char want = at < field.size() && at < static_cast<std::size_t>(w) ? field[at] : ' ';
    if (dst[i] != want) broken("readtext: wrong character", field);
  }
  for (std::size_t i = static_cast<std::size_t>(L); i < sizeof dst; ++i) {
    if (dst[i] != 0) broken("readtext wrote past L characters", field);
  }
}

// A row with n values, followed by the line feed that readusualrow expects
// to find right after its fields.
void usualrow(std::string_view row, int n) {
  const std::size_t width = 11 + 12 * static_cast<std::size_t>(n);
  if (row.size() < width + 1) return;
  row = row.substr(0, width + 1);
  double out[100];
  if (!readusualrow(row.data(), n, out)) return;
  if (row[width] != '\n') broken("readusualrow took a row without its line feed", row);
  for (int j = 0; j <= n; ++j) {
    const std::string_view f =
        j == 0 ? row.substr(0, 11) : row.substr(12 * static_cast<std::size_t>(j) - 1, 12);
    double v;
    if (!readreal_reference(f, j == 0 ? 3 : 4, v))
      broken("readusualrow took a field that is no number", row);
    if (!same(v, out[j])) broken("readusualrow read another value than the field reader", row);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  // Copied so that a reader looking past the field's end is seen at once.
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view s(bytes);
  switch (pick % 8) {
    case 0: realfield(s, 3); break;
    case 1: realfield(s, 4); break;
    case 2: realfield(s, 8); break;
    case 3: intfield(s); break;
    case 4:
    case 5: {
      // Widths first (up to 8 bytes, as many as byte 0 says), then the line.
      const std::size_t k = std::min<std::size_t>(s.size(), 1 + (pick >> 3) % 8);
      cursor(s.substr(0, k), s.substr(k), pick % 8 == 5);
      break;
    }
    case 6: textfield(s.substr(0, 50), static_cast<int>((pick >> 3) % 48), 40); break;
    case 7: {
      // The value counts of the usual layouts, and 0 and 1.
      static constexpr int kCounts[] = {2, 3, 4, 6, 9, 16, 32, 0, 1, 99};
      const int n = kCounts[(pick >> 3) % 10];
      // The row as the input gives it, cut or filled with blanks to its
      // width; the line feed after it mostly put in place.
      const std::size_t width = 11 + 12 * static_cast<std::size_t>(n);
      std::string row(s.substr(0, width + 1));
      row.resize(width + 1, ' ');
      if (pick & 0x80) row[width] = '\n';
      usualrow(row, n);
      break;
    }
  }
  return 0;
}
