// Screening of one month and pass: three correlations and their tests per lagged column, the
// dominant cost of a run. 20, 100 and 600 columns (600 is the boot build's column limit) over
// calibration periods of 60 and 120 years. A quarter of the columns follow the predictand,
// the rest are noise, so the compaction moves columns as in a run. Bootstrap passes write no
// listing; the matrix is restored outside the timed region before each call.
#include <array>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "stats/screening.hpp"

namespace {

const std::array<std::string, 13> month_codes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                                 "AUG", "SEP", "OCT", "NOV", "DEC", "ANN"};

struct Network {
  vok::LaggedMatrix lag;
  std::vector<std::string> sites;
  std::vector<float> pred;
  int first = 1600, cal_first = 0, cal_last = 0;
};

// A matrix of `cols` columns on the axis 1600-2000 and a predictand 1800-2000 whose last
// `years` years are the calibration period. Fixed seed.
Network make(int cols, int years) {
  Network w;
  std::mt19937 gen(4242u + static_cast<unsigned>(cols * 1000 + years));
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const int rows = 401;
  w.pred.resize(201);
  for (float &v : w.pred)
    v = noise(gen);
  w.cal_last = 2000;
  w.cal_first = 2000 - years + 1;
  w.lag.size(rows, cols);
  w.lag.ncols = cols;
  for (int j = 1; j <= cols; ++j) {
    const int fy = 1600 + ((j - 1) * 37) % 150; // column 1 starts the axis
    w.lag.years.set(j, fy, 2000);
    w.lag.source(j) = j;
    w.lag.distances(j) = static_cast<float>(j);
    const bool follows = j % 4 == 1;
    for (int y = fy; y <= 2000; ++y) {
      float v = 1.0f + 0.3f * noise(gen);
      if (follows && y >= 1800)
        v += 0.15f * w.pred[static_cast<std::size_t>(y - 1800)];
      w.lag.values(y - 1599, j) = v;
      w.lag.counts(y - 1599, j) = 20;
    }
  }
  int first = 9999;
  for (int j = 1; j <= cols; ++j)
    first = std::min(first, w.lag.years.first(j));
  w.lag.years.set(cols + 1, first, 2000);
  w.sites.assign(static_cast<std::size_t>(cols), std::string(90, ' '));
  return w;
}

void run(benchmark::State &state, int armod) {
  const int cols = static_cast<int>(state.range(0));
  const int years = static_cast<int>(state.range(1));
  const Network w = make(cols, years);
  vok::LaggedMatrix lag;
  vok::Vec<float> scorr;
  int kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lag = w.lag;
    state.ResumeTiming();
    vok::Screen(13, month_codes, lag, w.sites, "PDSI", w.pred, 1800, 201, w.cal_first, w.cal_last,
                1, armod, 90, 2, scorr, 11, 3000, 2);
    kept = lag.ncols;
    benchmark::DoNotOptimize(scorr.data());
  }
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * cols);
}

void BM_Screen(benchmark::State &state) { run(state, 0); }
void BM_Screen_prewhitened(benchmark::State &state) { run(state, -1); }

} // namespace

BENCHMARK(BM_Screen)->ArgsProduct({{20, 100, 600}, {60, 120}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen_prewhitened)->Args({100, 60})->Args({100, 120})->Unit(benchmark::kMicrosecond);
