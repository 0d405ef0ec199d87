// Robust and rank correlations at the series lengths screening meets: a short calibration
// period (60), a long one (400) and the longest chronology overlap (2000). Each runs once per
// candidate column, month and pass, so their cost bounds the screening stage.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "stats/robust.hpp"

namespace {

// A predictand and a correlated predictor with a few outliers, fixed seed.
struct Pair {
  std::vector<float> x, y, u, v;
  explicit Pair(int n) : x(n), y(n), u(n), v(n) {
    std::mt19937 gen(20240613u + static_cast<unsigned>(n));
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
      x[i] = 1.0f + 0.2f * noise(gen);
      y[i] = 0.5f * x[i] + 0.3f * noise(gen);
      if (i % 37 == 5)
        y[i] += 4.0f;
    }
  }
};

void BM_robcor(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Pair p(n);
  float r, a, b, s;
  for (auto _ : state) {
    vok::robcor(p.x.data(), p.y.data(), p.u.data(), p.v.data(), n, r, a, b, s);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_rankcor(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Pair p(n);
  float rs, t, prob;
  for (auto _ : state) {
    vok::rankcor(p.x.data(), p.y.data(), n, p.u.data(), p.v.data(), rs, t, prob);
    benchmark::DoNotOptimize(rs);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_robcor)->Arg(60)->Arg(400)->Arg(2000);
BENCHMARK(BM_rankcor)->Arg(60)->Arg(400)->Arg(2000);
