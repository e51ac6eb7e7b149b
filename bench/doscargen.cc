// doscargen: writes a synthetic DOSCAR for timing spectal.
//
//   doscargen NATOM NEDOS NTCOL NPCOL [SEED] OUTPUT    write the file ("-": stdout)
//   doscargen --size NATOM NEDOS NTCOL NPCOL           print its size in bytes
//
// The file has VASP's layout: six header lines, NEDOS total-DOS rows, then
// for each atom a copy of header line 6 and NEDOS projected-DOS rows. A row
// is the energy as an 11-character fixed field with 3 decimals, then its
// values as 12-character exponent fields with 4 mantissa digits
// ("  0.1234E+01"); exponents of three digits drop the letter
// ("  0.1000-100").
//
// The values are meant to look like real ones to the reader: energies on a
// uniform grid from EMIN to EMAX, about 35 % exact zeros, magnitudes
// log-uniform from 1E-06 to 30, 3 % negatives, and about one value in 10^5
// so small that its exponent has three digits (never in the first row of a
// block, where spectal counts the letters E to find the number of columns).
//
// The output depends only on the arguments: the random numbers come from
// std::mt19937_64 and are turned into values with IEEE arithmetic alone (no
// library distributions, no libm), so every build writes the same bytes.
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr int kEnergyWidth = 11;
constexpr int kValueWidth = 12;
constexpr int kHeaderWidth = 16 + 16 + 5 + 16 + 16;  // line 6 and each atom's header line

// Header lines 2 to 5 as VASP writes them (line 5: the system name).
constexpr std::string_view kLines2to5 =
    "  0.1637E+02  0.3840E-09  0.3840E-09  0.3840E-09  0.5000E-15\n"
    "  1.000000000000000E-004\n"
    "  CAR \n"
    " synthetic cell for timing spectal\n";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "doscargen: %s\n", what.c_str());
  std::exit(1);
}

std::int64_t number(const char* s, const char* what, std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  std::string_view t(s);
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi) {
    die(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
        std::to_string(hi) + ", not \"" + std::string(t) + "\"");
  }
  return v;
}

struct Shape {
  std::int64_t natom = 0, nedos = 0, ntcol = 0, npcol = 0;

  std::uint64_t rowbytes(std::int64_t n) const {
    return static_cast<std::uint64_t>(kEnergyWidth + kValueWidth * n + 1);
  }
  std::uint64_t bytes() const {
    const std::uint64_t line1 = 4 * 4 + 1;
    const std::uint64_t header = kHeaderWidth + 1;
    const auto rows = static_cast<std::uint64_t>(nedos);
    return line1 + kLines2to5.size() + header + rows * rowbytes(ntcol) +
           static_cast<std::uint64_t>(natom) * (header + rows * rowbytes(npcol));
  }
};

// Output in large blocks.
class Sink {
 public:
  explicit Sink(const char* path) : path_(path) {
    file_ = path_ == "-" ? stdout : std::fopen(path, "wb");
    if (!file_) die(path_ + ": cannot create: " + std::strerror(errno));
    buf_.reset(new char[kBlock + kSlack]);
  }
  // Room for at least kSlack bytes.
  char* room() {
    if (used_ >= kBlock) flush();
    return buf_.get() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  void finish() {
    flush();
    if (std::fflush(file_) != 0 || (file_ != stdout && std::fclose(file_) != 0)) {
      die(path_ + ": write failed: " + std::strerror(errno));
    }
  }

  static constexpr std::size_t kSlack = 64 * 1024;  // more than any one line

 private:
  void flush() {
    if (used_ > 0 && std::fwrite(buf_.get(), 1, used_, file_) != used_) {
      die(path_ + ": write failed: " + std::strerror(errno));
    }
    used_ = 0;
  }

  static constexpr std::size_t kBlock = std::size_t{8} << 20;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

// w characters: s right-justified after blanks (s fits).
char* right(char* out, int w, const char* s, std::size_t n) {
  std::size_t pad = static_cast<std::size_t>(w) - n;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, s, n);
  return out + w;
}

// A fixed field of width w with d decimals, as Fortran's Fw.d.
char* fixed(char* out, double v, int w, int d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, d);
  *r.ptr = '\0';
  const char* s = buf;
  // Nothing shows a sign on a value that rounds to zero.
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == static_cast<std::size_t>(r.ptr - buf - 1)) ++s;
  auto n = static_cast<std::size_t>(r.ptr - s);
  if (n > static_cast<std::size_t>(w)) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return out + w;
  }
  return right(out, w, s, n);
}

char* integer(char* out, std::int64_t v, int w) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  auto n = static_cast<std::size_t>(r.ptr - buf);
  if (n > static_cast<std::size_t>(w)) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return out + w;
  }
  return right(out, w, buf, n);
}

// The exponent field of width 12 for (neg ? -1 : 1) * m * 10^n, m in
// [1, 10): "0." and the four digits of m correctly rounded, then the
// exponent n + 1 (one more for a mantissa that rounds up to 10).
char* expfield(char* out, bool neg, double m, int n) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, 3);
  // buf: "D.DDDe+XX"
  int x = 0;
  const char* e = buf + 6;
  std::from_chars(e + (e[0] == '+' ? 1 : 0), r.ptr, x);
  int ex = x + n + 1;
  out[0] = ' ';
  out[1] = neg ? '-' : ' ';
  out[2] = '0';
  out[3] = '.';
  out[4] = buf[0];
  std::memcpy(out + 5, buf + 2, 3);
  unsigned a = static_cast<unsigned>(ex < 0 ? -ex : ex);
  char sign = ex < 0 ? '-' : '+';
  if (a < 100) {
    out[8] = 'E';
    out[9] = sign;
    out[10] = static_cast<char>('0' + a / 10);
    out[11] = static_cast<char>('0' + a % 10);
  } else {
    out[8] = sign;
    out[9] = static_cast<char>('0' + a / 100 % 10);
    out[10] = static_cast<char>('0' + a / 10 % 10);
    out[11] = static_cast<char>('0' + a % 10);
  }
  return out + kValueWidth;
}

// 10^f for f in [0, 1), from its leading 32 binary digits: the product of
// 10^(2^-i) for each digit i that is 1, taken a byte at a time from tables
// built by multiplying those factors. The factors are literals, so the
// result is the same wherever IEEE doubles are.
class Pow10Frac {
 public:
  Pow10Frac() {
    for (int t = 0; t < 4; ++t) {
      for (int b = 0; b < 256; ++b) {
        double m = 1.0;
        for (int i = 0; i < 8; ++i) {
          if (b & (0x80 >> i)) m *= kRoots[8 * t + i];
        }
        table_[t][b] = m;
      }
    }
  }
  double operator()(std::uint32_t bits) const {
    return table_[0][bits >> 24] * table_[1][(bits >> 16) & 0xff] * table_[2][(bits >> 8) & 0xff] *
           table_[3][bits & 0xff];
  }

 private:
  static constexpr double kRoots[32] = {
      3.1622776601683795, 1.7782794100389228, 1.333521432163324,  1.1547819846894583,
      1.0746078283213174, 1.036632928437698,  1.018151721718182,  1.0090350448414473,
      1.0045073642544624, 1.0022511482929128, 1.00112494139988,   1.0005623126022087,
      1.00028111678778,   1.0001405485169472, 1.0000702717894114, 1.000035135277462,
      1.0000175674844227, 1.0000087837036347, 1.0000043918421733, 1.0000021959186756,
      1.000001097958735,  1.0000005489792168, 1.0000002744895706, 1.000000137244776,
      1.0000000686223856, 1.0000000343111923, 1.000000017155596,  1.000000008577798,
      1.000000004288899,  1.0000000021444495, 1.0000000010722248, 1.0000000005361123};
  double table_[4][256];
};

class Values {
 public:
  explicit Values(std::uint64_t seed) : rng_(seed) {}

  // A uniform number in [0, 1) from 53 random bits.
  double uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

  // One value field. `tiny_ok`: a three-digit exponent may come up.
  char* field(char* out, bool tiny_ok) {
    const std::uint64_t r = rng_();
    // The top 32 bits choose the kind, the low 32 the magnitude.
    const auto kind = static_cast<std::uint32_t>(r >> 32);
    if (kind < kZeros) {
      std::memcpy(out, "  0.0000E+00", kValueWidth);
      return out + kValueWidth;
    }
    const bool neg = (rng_() & 31) == 0;  // 1 in 32: about 3 % of the nonzero values
    if (tiny_ok && kind >= kTinyFrom) {
      // 10^-102 to 10^-299 before the point moves: exponents -101 to -298.
      const auto low = static_cast<std::uint32_t>(r);
      const int n = -102 - static_cast<int>(low % 198);
      return expfield(out, neg, pow10frac_(static_cast<std::uint32_t>(rng_())), n);
    }
    // log10 |v| uniform in [-6, log10 30).
    const double t = static_cast<double>(static_cast<std::uint32_t>(r)) * 0x1.0p-32 * kDecades;
    const int whole = static_cast<int>(t);
    const double frac = t - whole;
    return expfield(out, neg, pow10frac_(static_cast<std::uint32_t>(frac * 0x1.0p32)), whole - 6);
  }

 private:
  static constexpr double kDecades = 7.477121254719662;             // log10(30) + 6
  static constexpr std::uint32_t kZeros = 1503238553;               // 0.35 * 2^32
  static constexpr std::uint32_t kTinyFrom = 0xFFFFFFFFu - 42949u;  // the top 1e-5 of 2^32
  std::mt19937_64 rng_;
  Pow10Frac pow10frac_;
};

void generate(const Shape& s, std::uint64_t seed, const char* path) {
  Values vals(seed);
  // The energy grid and the Fermi level, rounded to what line 6 shows.
  auto round8 = [](double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 8);
    double y = 0;
    std::from_chars(buf, r.ptr, y);
    return y;
  };
  const double emin = round8(-40.0 - 10.0 * vals.uniform());
  const double emax = round8(12.0 + 10.0 * vals.uniform());
  const double efermi = round8(2.0 + 6.0 * vals.uniform());
  const double step = s.nedos > 1 ? (emax - emin) / static_cast<double>(s.nedos - 1) : 0.0;

  char header[kHeaderWidth + 1];
  {
    char* p = header;
    p = fixed(p, emax, 16, 8);
    p = fixed(p, emin, 16, 8);
    p = integer(p, s.nedos, 5);
    p = fixed(p, efermi, 16, 8);
    p = fixed(p, 1.0, 16, 8);
    *p = '\n';
  }

  Sink out(path);
  char* p = out.room();
  for (int i = 0; i < 2; ++i) p = integer(p, s.natom, 4);
  p = integer(p, 1, 4);
  p = integer(p, 0, 4);
  *p++ = '\n';
  std::memcpy(p, kLines2to5.data(), kLines2to5.size());
  p += kLines2to5.size();
  std::memcpy(p, header, sizeof header);
  out.commit(p + sizeof header);

  auto block = [&](std::int64_t n) {
    for (std::int64_t k = 0; k < s.nedos; ++k) {
      char* q = out.room();
      q = fixed(q, emin + static_cast<double>(k) * step, kEnergyWidth, 3);
      for (std::int64_t j = 0; j < n; ++j) q = vals.field(q, k > 0);
      *q++ = '\n';
      out.commit(q);
    }
  };
  block(s.ntcol);
  for (std::int64_t a = 0; a < s.natom; ++a) {
    char* q = out.room();
    std::memcpy(q, header, sizeof header);
    out.commit(q + sizeof header);
    block(s.npcol);
  }
  out.finish();
}

[[noreturn]] void usage() {
  std::fputs(
      "usage: doscargen NATOM NEDOS NTCOL NPCOL [SEED] OUTPUT   (OUTPUT \"-\": standard output)\n"
      "       doscargen --size NATOM NEDOS NTCOL NPCOL          (prints the file's size in "
      "bytes)\n",
      stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const bool size_only = argc > 1 && std::string_view(argv[1]) == "--size";
  char** a = argv + 1 + (size_only ? 1 : 0);
  const int n = argc - 1 - (size_only ? 1 : 0);
  if (size_only ? n != 4 : (n != 5 && n != 6)) usage();

  Shape s;
  s.natom = number(a[0], "NATOM", 0, 9999);
  s.nedos = number(a[1], "NEDOS", 0, 99999);
  s.ntcol = number(a[2], "NTCOL", 0, 99);
  s.npcol = number(a[3], "NPCOL", 0, 99);
  if (size_only) {
    std::printf("%" PRIu64 "\n", s.bytes());
    return 0;
  }
  const std::uint64_t seed =
      n == 6 ? static_cast<std::uint64_t>(number(a[4], "SEED", 0, INT64_MAX)) : 20240601;
  generate(s, seed, a[n - 1]);
  return 0;
}
