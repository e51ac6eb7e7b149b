// Micro-benchmarks of the two field kinds of a DOS row, read and written:
// exponent fields ("  0.1234E+01": width 12, 4 mantissa digits) and fixed
// fields ("    -47.434": width 11, 3 decimals), each by the fast route and
// by the general (reference) route, plus whole 32-value rows.
//
// The field benchmarks handle one field per iteration, cycling through 2^18
// pre-generated values, so the Time column is the time per field. So many
// values that the branch predictor cannot learn them: a few thousand made
// branchy code look faster than it is on a real table.
// The row benchmarks handle one row of 33 fields per iteration; their
// per_field counter gives the time per field.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "doscar.h"
#include "dosrow.h"
#include "fields.h"
#include "lines.h"

namespace {

constexpr std::size_t kCount = std::size_t{1} << 18;  // a power of two: the index wraps with a mask
constexpr int kRowValues = 32;

// Values shaped like a DOSCAR's: energies on a uniform grid of 3001 points
// from about -47 to 17 eV; DOS values 35 % exact zeros, the rest of
// magnitudes log-uniform from 1E-06 to 30, 3 % of them negative. Each is
// kept both as its field text and as the double that reading it gives,
// which is what spectal later writes.
struct Data {
  std::string exptext;  // kCount exponent fields back to back
  std::string fixtext;  // kCount fixed fields back to back
  std::vector<std::string_view> expfields, fixfields;
  std::vector<double> expvalues, fixvalues;
  std::string rows;           // kCount / 32 DOS rows of 32 values, each with its line feed
  std::vector<double> table;  // the same rows as a DOS table holds them
  std::size_t rowwidth = 11 + 12 * kRowValues;

  Data() {
    std::mt19937_64 rng(20240601);
    auto uniform = [&] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
    char buf[64];
    for (std::size_t i = 0; i < kCount; ++i) {
      double v = 0;
      if (uniform() >= 0.35) {
        v = std::pow(10.0, -6.0 + uniform() * (std::log10(30.0) + 6.0));
        if (uniform() < 0.03) v = -v;
      }
      exptext.append(buf, spectal::putexp_reference(buf, v, 12, 4));
      const double e = -47.434 + 65.0 * static_cast<double>(i % 3001) / 3000.0;
      fixtext.append(buf, spectal::putfixed_reference(buf, e, 11, 3));
    }
    for (std::size_t i = 0; i < kCount; ++i) {
      expfields.push_back(std::string_view(exptext).substr(12 * i, 12));
      fixfields.push_back(std::string_view(fixtext).substr(11 * i, 11));
      double v = 0;
      spectal::readreal_reference(expfields.back(), 4, v);
      expvalues.push_back(v);
      spectal::readreal_reference(fixfields.back(), 3, v);
      fixvalues.push_back(v);
    }
    for (std::size_t r = 0; r < kCount / kRowValues; ++r) {
      rows.append(fixfields[r]);
      for (std::size_t j = 0; j < kRowValues; ++j) rows.append(expfields[r * kRowValues + j]);
      rows.push_back('\n');
      table.push_back(fixvalues[r]);
      for (std::size_t j = 0; j < kRowValues; ++j) table.push_back(expvalues[r * kRowValues + j]);
    }
  }
};

const Data& data() {
  static const Data d;
  return d;
}

using Reader = bool (*)(std::string_view, int, double&);
using Writer = char* (*)(char*, double, int, int);

void readfields(benchmark::State& state, Reader read, const std::vector<std::string_view>& fields,
                int d) {
  std::size_t i = 0;
  double v = 0;
  for (auto _ : state) {
    bool ok = read(fields[i], d, v);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void writefields(benchmark::State& state, Writer put, const std::vector<double>& values, int w,
                 int d) {
  std::size_t i = 0;
  char buf[64];
  for (auto _ : state) {
    char* p = put(buf, values[i], w, d);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ReadExp(benchmark::State& s) { readfields(s, spectal::readreal, data().expfields, 4); }
void BM_ReadExpReference(benchmark::State& s) {
  readfields(s, spectal::readreal_reference, data().expfields, 4);
}
void BM_ReadFixed(benchmark::State& s) { readfields(s, spectal::readreal, data().fixfields, 3); }
void BM_ReadFixedReference(benchmark::State& s) {
  readfields(s, spectal::readreal_reference, data().fixfields, 3);
}
void BM_PutExp(benchmark::State& s) { writefields(s, spectal::putexp, data().expvalues, 12, 4); }
void BM_PutExpReference(benchmark::State& s) {
  writefields(s, spectal::putexp_reference, data().expvalues, 12, 4);
}
void BM_PutFixed(benchmark::State& s) {
  writefields(s, spectal::putfixed, data().fixvalues, 11, 3);
}
void BM_PutFixedReference(benchmark::State& s) {
  writefields(s, spectal::putfixed_reference, data().fixvalues, 11, 3);
}

void perfield(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (1 + kRowValues));
  // Fields per second, inverted: the time per field (shown as e.g. "17ns").
  state.counters["per_field"] = benchmark::Counter(
      1 + kRowValues, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole projected-DOS row as the data pass reads it.
void BM_ReadRow(benchmark::State& state) {
  const Data& dt = data();
  const std::string_view bytes(dt.rows);
  const std::size_t nrows = kCount / kRowValues;
  double out[1 + kRowValues];
  auto in = std::make_unique<spectal::LineReader>(bytes, "DOSCAR");
  std::size_t r = 0;
  for (auto _ : state) {
    spectal::readrow(*in, kRowValues, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    if (++r == nrows) {
      state.PauseTiming();
      in = std::make_unique<spectal::LineReader>(bytes, "DOSCAR");
      r = 0;
      state.ResumeTiming();
    }
  }
  perfield(state);
}

// A whole row as an output table holds it: the energy, then the values.
void BM_WriteRow(benchmark::State& state) {
  const Data& dt = data();
  const std::size_t nrows = kCount / kRowValues;
  char buf[512];
  std::size_t r = 0;
  for (auto _ : state) {
    char* p = spectal::putdosrow(buf, dt.table.data() + r * (1 + kRowValues), kRowValues, 0.0);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    r = r + 1 == nrows ? 0 : r + 1;
  }
  perfield(state);
}

BENCHMARK(BM_ReadExp);
BENCHMARK(BM_ReadExpReference);
BENCHMARK(BM_ReadFixed);
BENCHMARK(BM_ReadFixedReference);
BENCHMARK(BM_PutExp);
BENCHMARK(BM_PutExpReference);
BENCHMARK(BM_PutFixed);
BENCHMARK(BM_PutFixedReference);
BENCHMARK(BM_ReadRow);
BENCHMARK(BM_WriteRow);

}  // namespace

BENCHMARK_MAIN();
