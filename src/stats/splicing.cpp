// Nest splicing and nest correlation.
#include "stats/splicing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/autoregression.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"

namespace vok {

namespace {

// Missing code of a spliced series.
constexpr float spliced_missing = -99.99f;
// A year of nest 1 outside a later nest's period: the value enters the correlation as it is.
constexpr float outside_nest = -99.999f;

constexpr std::string_view fmt_first_mask =
    "(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))";
constexpr std::string_view fmt_final_mask =
    "(1x,'Grid point: ',i5,3x,'Final NestMask: ',30i2/(37x,30i2))";
constexpr std::string_view fmt_threshold =
    "(1x,'Correlation threshold between nest #1 and the rest: ',f5.2)";
constexpr std::string_view fmt_title = "(1x,'Correlations of nest #1 with all the rest:')";
constexpr std::string_view fmt_header =
    "('     Nest     Nest Period    Correlation    Nyrs     R1      R2    ',"
    "'Neff    T-Stat     Prob')";
constexpr std::string_view fmt_row = "(i5,' vs',i2,i8,i7,f12.3,a1,i10,2f8.3,i7,f10.3,f11.6)";
// The same row when the effective sample size is undefined: the missing code in its seven
// columns.
constexpr std::string_view fmt_row_missing =
    "(i5,' vs',i2,i8,i7,f12.3,a1,i10,2f8.3,f7.2,f10.3,f11.6)";
// Missing code of a statistic of the nest-screen report that is undefined or infinite.
constexpr float screen_missing = -9.99f;

// x, or the missing code when x is not finite.
float shown(float x) { return std::isfinite(x) ? x : screen_missing; }

// Series buffers of the correlation routines, kept between calls and only ever grown.
struct Series {
  std::vector<float> a, b;
  void size(int n) {
    const std::size_t m = static_cast<std::size_t>(std::max(n, 1));
    if (a.size() < m) {
      a.resize(m);
      b.resize(m);
    }
  }
};

Series &series() {
  thread_local Series s;
  return s;
}

// Nest 1's values over its own years into a(1..N); returns N.
int first_nest(const Mat<float> &table, const YearTable &years, float *a) {
  const int n = years.last(1) - years.first(1) + 1;
  for (int i = 1; i <= n; ++i)
    a[i - 1] = table(i, 1);
  return n;
}

// Nest k's values at nest 1's years into b(1..N); years outside nest k's period hold
// -99.999 (the cells of the correlation work table that no nest fills).
void later_nest(const Mat<float> &table, const YearTable &years, int k, float *b) {
  const int f1 = years.first(1), n = years.last(1) - f1 + 1;
  const int fk = years.first(k), lk = years.last(k);
  for (int i = 1; i <= n; ++i) {
    const int y = f1 + i - 1;
    b[i - 1] = (y >= fk && y <= lk) ? table(y - fk + 1, k) : outside_nest;
  }
}

// Lag-1 autocorrelation of x(1..n) from acfpac with 10 lags (x is restored by acfpac).
float lag1(float *x, int n) {
  float acf[11], pacf[11], se[11];
  acfpac(x, n, 10, acf, pacf, se);
  return acf[0];
}

} // namespace

// splice: merges the nest columns of one per-year nest table onto the common year axis.
// In: years (rows 1..nnest), nnest. In-out: table (columns 1..nnest realigned on the axis,
// column nnest + 1 scratch). Out: spliced(1..axis length).
// Never fails; nnest < 1 does nothing.
// Method: each column is moved down by its offset (earliest first year to the nest's
// first year), copying from its last year backwards so the move is safe in place, and its
// rows before the offset set to -99.99; the nests are then copied into the scratch column
// from the last nest to nest 1, so the lowest-numbered nest covering a year wins. The
// scratch column starts at -99.99, so a year covered by no nest is missing.
void splice(Mat<float> &table, std::span<float> spliced, const YearTable &years, int nnest) {
  if (nnest < 1)
    return;
  int earliest = 9999, latest = -9999;
  for (int j = 1; j <= nnest; ++j) {
    earliest = std::min(earliest, years.first(j));
    latest = std::max(latest, years.last(j));
  }
  const int axis = latest - earliest + 1;
  VOK_BOUNDS(static_cast<int>(spliced.size()) >= axis);

  for (int j = 1; j <= nnest; ++j) {
    const int offset = years.first(j) - earliest;
    const int n = years.last(j) - years.first(j) + 1;
    for (int i = n; i >= 1; --i)
      table(i + offset, j) = table(i, j);
    for (int i = 1; i <= offset; ++i)
      table(i, j) = spliced_missing;
  }

  const int scratch = nnest + 1;
  for (int i = 1; i <= axis; ++i)
    table(i, scratch) = spliced_missing;
  for (int j = nnest; j >= 1; --j) {
    const int offset = years.first(j) - earliest;
    const int n = years.last(j) - years.first(j) + 1;
    for (int i = offset + 1; i <= offset + n; ++i)
      table(i, scratch) = table(i, j);
  }
  for (int i = 1; i <= axis; ++i)
    spliced[static_cast<std::size_t>(i - 1)] = table(i, scratch);
}

// nestcor: nest-mask report and NestMask of a grid point.
// In: table (columns 1..nnest, nest 1 first), years, nnest, rmin, grid_point, unit.
// Out: mask(1..nnest); the report lines on unit.
// Never fails. A constant series makes r (linreg) and its lag-1 autocorrelation NaN; a
// NaN R1 counts as 0, a NaN R2 leaves Neff undefined and so Prob. A correlation of
// magnitude 1 makes T infinite, with Prob 0 (when Neff - 2 is at least 1). A statistic
// that is undefined or infinite is printed as the missing code -9.99.
// Method: Pearson r of nest 1 (A) and nest k (B) over nest 1's N years; the effective
// sample size Neff = N (1 - R1 R2) / (1 + R1 R2) from the lag-1 autocorrelations (negative
// ones taken as 0); T = r / sqrt((1 - r^2) / (N - 2)) with N, tested as a two-tailed t with
// Neff - 2 degrees of freedom. The test is printed only: a nest is dropped when r is not
// at least rmin. The flag '*' marks r not below rmin (so a NaN r is flagged and dropped).
void nestcor(const Mat<float> &table, const YearTable &years, int nnest, Vec<int> &mask, float rmin,
             int grid_point, int unit) {
  if (nnest < 1)
    return;
  for (int k = 1; k <= nnest; ++k)
    mask(k) = 1;
  const std::span<const int> mask_values(mask.data(), static_cast<std::size_t>(nnest));
  rl::write(unit, fmt_first_mask, grid_point, mask_values);
  rl::write(unit, fmt_threshold, rmin);
  rl::write(unit, fmt_title);

  Series &s = series();
  s.size(years.last(1) - years.first(1) + 1);
  float *a = s.a.data(), *b = s.b.data();
  const int n = first_nest(table, years, a);
  float r1 = lag1(a, n);
  if (!(r1 >= 0.0f))
    r1 = 0.0f;
  rl::write(unit, fmt_header);

  for (int k = 2; k <= nnest; ++k) {
    later_nest(table, years, k, b);
    float r2 = lag1(b, n);
    if (r2 < 0.0f)
      r2 = 0.0f;
    const float neff = static_cast<float>(n) * (1.0f - r1 * r2) / (1.0f + r1 * r2);
    float r, intercept, slope;
    linreg(a, b, n, r, intercept, slope);
    const std::string_view flag = !(rmin > r) ? "*" : " ";
    // A correlation of magnitude 1 (identical nests; beyond 1 only by rounding) has an
    // infinite T, whose probability is 0.
    const float spread = 1.0f - r * r;
    const float t = spread > 0.0f || std::isnan(r)
                        ? r / std::sqrt(spread / static_cast<float>(n - 2))
                        : std::copysign(std::numeric_limits<float>::infinity(), r);
    if (std::isnan(neff)) {
      rl::write(unit, fmt_row_missing, k, 1, years.first(k), years.last(k), shown(r), flag, n, r1,
                shown(r2), screen_missing, shown(t), screen_missing);
    } else {
      const int ineff = static_cast<int>(neff);
      const float prob = std::isnan(t) ? screen_missing : probst(2, t, ineff - 2, 0);
      rl::write(unit, fmt_row, k, 1, years.first(k), years.last(k), shown(r), flag, n, r1,
                shown(r2), ineff, shown(t), prob);
    }
    if (!(r >= rmin))
      mask(k) = 0;
  }
  rl::write(unit, fmt_final_mask, grid_point, mask_values);
}

// nestcor2: correlations of the later nests with nest 1 into column kboot of the store.
// In: table, years, nnest, kboot. In-out: store rows 1..nnest - 1 of column kboot.
// Never fails; a constant series gives a NaN correlation (linreg).
// Method: as nestcor, without the autocorrelations, the report and the mask.
void nestcor2(const Mat<float> &table, const YearTable &years, int nnest, Mat<float> &store,
              int kboot) {
  if (nnest < 2)
    return;
  Series &s = series();
  s.size(years.last(1) - years.first(1) + 1);
  float *a = s.a.data(), *b = s.b.data();
  const int n = first_nest(table, years, a);
  for (int k = 2; k <= nnest; ++k) {
    later_nest(table, years, k, b);
    float r, intercept, slope;
    linreg(a, b, n, r, intercept, slope);
    store(k - 1, kboot) = r;
  }
}

} // namespace vok
