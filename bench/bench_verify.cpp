// Verification of one reconstruction step: Verify over a period of n years (the
// leave-one-out regression inside makes it O(n^2)), as run for every step of every nest.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "stats/verify.hpp"

namespace {

void BM_Verify(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  // Calibration years first, then the verification period; a smooth signal plus a
  // deterministic wobble so that every statistic is defined.
  const int len = 2 * n;
  std::vector<float> obs(static_cast<std::size_t>(len)), recon(obs.size());
  for (int i = 0; i < len; ++i) {
    const float s =
        std::sin(0.37f * static_cast<float>(i)) + 0.5f * std::cos(1.3f * static_cast<float>(i));
    obs[static_cast<std::size_t>(i)] = s + 0.3f * std::sin(2.9f * static_cast<float>(i * i % 17));
    recon[static_cast<std::size_t>(i)] = 0.8f * s;
  }
  vok::VerRecord rec{};
  for (auto _ : state) {
    rec[0] = 1.0f;
    rec[1] = 1.0f;
    vok::Verify(recon.data(), 1801, len, obs.data(), 1801, 1801, n, 1801 + n, n, 0, rec, 11, 'n', 1,
                'n');
    benchmark::DoNotOptimize(rec.data());
  }
  state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_Verify)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);
