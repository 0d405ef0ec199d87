// Eigen-analysis of a nest's correlation matrix: htdql at m = 20, 100, 300 and 600
// predictors, with LAPACK's single-precision ssyev (eigenvalues and eigenvectors) on the
// same matrices beside it as a yardstick when LAPACK was found.
#include <cstddef>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/arrays.hpp"
#include "stats/components.hpp"

#if defined(VOK_HAVE_LAPACK)
extern "C" void ssyev_(const char *jobz, const char *uplo, const int *n, float *a, const int *lda,
                       float *w, float *work, const int *lwork, int *info, std::size_t jobz_len,
                       std::size_t uplo_len);
#endif

namespace {

// Correlation matrix of 2m years of m predictors sharing a common signal, as in a
// tree-ring network.
vok::Mat<float> correlation(int m) {
  const int n = 2 * m;
  std::mt19937 gen(12345u + static_cast<unsigned>(m));
  std::normal_distribution<float> g(0.0f, 1.0f);
  vok::Mat<float> X(n, m), R(m, m);
  for (int i = 1; i <= n; ++i) {
    const float common = g(gen);
    for (int j = 1; j <= m; ++j)
      X(i, j) = 0.7f * common + g(gen);
  }
  std::vector<float> r(static_cast<std::size_t>(m), 0.5f), mean(r.size()), sd(r.size());
  vok::corrmat(X, r.data(), n, m, mean.data(), sd.data(), R, 0, 0.0f, 0, 72);
  return R;
}

void BM_htdql(benchmark::State &state) {
  const int m = static_cast<int>(state.range(0));
  const vok::Mat<float> R = correlation(m);
  vok::Mat<float> Z(m, m);
  std::vector<float> d(static_cast<std::size_t>(m)), e(d.size());
  for (auto _ : state) {
    state.PauseTiming();
    Z = R;
    state.ResumeTiming();
    int n = m;
    vok::htdql(n, d.data(), e.data(), Z);
    benchmark::DoNotOptimize(Z.data());
  }
}

#if defined(VOK_HAVE_LAPACK)
void BM_ssyev(benchmark::State &state) {
  const int m = static_cast<int>(state.range(0));
  const vok::Mat<float> R = correlation(m);
  vok::Mat<float> Z(m, m);
  std::vector<float> w(static_cast<std::size_t>(m));
  int lwork = -1, info = 0;
  float query = 0.0f;
  ssyev_("V", "L", &m, Z.data(), &m, w.data(), &query, &lwork, &info, 1, 1);
  lwork = static_cast<int>(query);
  std::vector<float> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    state.PauseTiming();
    Z = R;
    state.ResumeTiming();
    ssyev_("V", "L", &m, Z.data(), &m, w.data(), work.data(), &lwork, &info, 1, 1);
    benchmark::DoNotOptimize(Z.data());
  }
  if (info != 0)
    state.SkipWithError("ssyev failed");
}
BENCHMARK(BM_ssyev)->Arg(20)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(BM_htdql)->Arg(20)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
