// Doubles for the tests of the number code: random ones that reach the
// hard cases, and equality bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace spectal {

class Doubles {
 public:
  // Random bit patterns, finite only: every magnitude alike.
  double any() {
    for (;;) {
      double v = std::bit_cast<double>(rng_());
      if (std::isfinite(v)) return v;
    }
  }
  // Log-uniform magnitude in [10^lo, 10^hi), random sign.
  double spread(double lo, double hi) {
    double v = std::pow(10.0, std::uniform_real_distribution<double>(lo, hi)(rng_));
    return (rng_() & 1) ? -v : v;
  }
  // (k + half) 10^-e, then a few ulps either way: ties and near ties.
  double near_tie(std::uint64_t kmax, int e) {
    double k = static_cast<double>(rng_() % kmax);
    double v = (k + 0.5) / std::pow(10.0, e);
    return nudge(v);
  }
  double nudge(double v) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    int steps = static_cast<int>(rng_() % 7) - 3;
    for (; steps > 0; --steps) v = std::nextafter(v, kInf);
    for (; steps < 0; ++steps) v = std::nextafter(v, -kInf);
    return (rng_() & 1) ? -v : v;
  }
  std::uint64_t next() { return rng_(); }

 private:
  std::mt19937_64 rng_{20240601};
};

// The same bits: -0 is not 0, nor a NaN another NaN of other bits.
inline bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace spectal
