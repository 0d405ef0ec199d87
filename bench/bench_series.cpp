// Benchmarks of the per-series numerical routines: the smoothing spline, the Burg AR fit
// with the AICc order choice, and one maximum-entropy bootstrap replicate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "stats/autoregression.hpp"
#include "stats/bootstrap.hpp"
#include "stats/splines.hpp"

namespace {

// An AR(1) series of n values with a slow cycle, like a chronology.
std::vector<float> series(int n) {
  // The seed does not depend on n, so every length draws the same noise and the 60-value series is
  // the prefix of the longer ones.
  std::mt19937 gen(42);
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::vector<float> x(static_cast<std::size_t>(n));
  float prev = 0.0f;
  for (int i = 0; i < n; ++i) {
    // AR(1) recursion with coefficient 0.6; prev starts at 0, so the first term is pure noise.
    prev = 0.6f * prev + nd(gen);
    // Values sit near 1 with a sine term of period 2π/0.05, about 126 samples.
    x[static_cast<std::size_t>(i)] = 1.0f + 0.3f * prev + 0.2f * std::sin(0.05f * i);
  }
  return x;
}

void BM_SPLINE(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> x = series(n);
  std::vector<float> s(x.size());
  for (auto _ : state) {
    vok::SPLINE(n, x.data(), s.data(), 20, n);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_arburg(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  // w3 and phi hold 10 elements to match the 10 passed to arburg below.
  std::vector<float> x = series(n), w1(x.size()), w2(x.size()), w3(10), phi(10);
  int order = 0;
  float fraction = 0.0f;
  for (auto _ : state) {
    vok::arburg(x.data(), n, 10, order, fraction, phi.data(), -1, w1.data(), w2.data(), w3.data());
    benchmark::DoNotOptimize(phi.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_merep(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> x = series(n);
  std::vector<int> order(x.size());
  // z has n-1 elements. meprep runs once, outside the loop, so only merep is timed, reusing the
  // order, means, z, z0 and zn it prepared.
  std::vector<float> means(x.size()), z(x.size() - 1), rep(x.size());
  float z0 = 0.0f, zn = 0.0f;
  vok::meprep(n + 1, n, order.data(), z0, zn, x.data(), means.data(), z.data());
  vok::SeedBlock seeds;
  for (auto _ : state) {
    vok::merep(n + 1, n, z0, zn, means.data(), rep.data(), z.data(), order.data(), seeds);
    benchmark::DoNotOptimize(rep.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Each size reports items processed per iteration as n, so rates compare across lengths.
BENCHMARK(BM_SPLINE)->Arg(60)->Arg(400)->Arg(2000);
BENCHMARK(BM_arburg)->Arg(60)->Arg(400)->Arg(2000);
BENCHMARK(BM_merep)->Arg(60)->Arg(400)->Arg(2000);

} // namespace
