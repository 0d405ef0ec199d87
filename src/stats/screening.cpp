// Lagged predictor matrix and screening of its columns.
#include "stats/screening.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "stats/autoregression.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"

namespace vok {

namespace {

constexpr float missing = -9.99f;
constexpr int count_missing = -99;

// Listing records of Screen.
constexpr const char *head1_fmt =
    "(/1x,'--------------- CORRELATIONS WITH ',a4,"
    "' ---------------------- PEARSON, SPEARMAN, ROBUST PEARSON ------------------')";
constexpr const char *head2_fmt =
    "(1x,'MONTH  TREE-RING SITE                     <---     YR  T    --->   ',"
    "'<---    YR T+1    --->   <---    YR T+2    --->')";
constexpr const char *row_fmt = "(2x,a3,3x,i3,1x,a16,2i6,2x,3(f7.3,a),1x,3(f7.3,a),1x,3(f7.3,a))";
constexpr const char *found_plus_fmt =
    "(/3x,'==> SIGNIFICANT TREE-RING VARIABLES FOUND (ONLY THOSE WITH THREE *): ',"
    "I3,2x,'AT',f5.1,' % LEVEL +',i1,' TAILED'/)";
constexpr const char *found_fmt =
    "(/3x,'==> SIGNIFICANT TREE-RING VARIABLES FOUND (ONLY THOSE WITH THREE *): ',"
    "I3,2x,'AT',f5.1,' % LEVEL ',i2,' TAILED'/)";

// Stops the run after a message on the console (no pause).
template <class... A> [[noreturn]] void stop(const char *what, const char *fmt, const A &...a) {
  rl::write(rl::console_out, fmt, a...);
  throw RunEnd(EndKind::numerical, what);
}

// Number of lagged columns per chronology, |nlag|. Any other nlag than +-1..+-3 would build
// columns nothing fills (and screening would divide by zero): the routine named in the
// message stops the run.
int lags_of(int nlag, const char *routine) {
  const int a = std::abs(nlag);
  if (a < 1 || a > 3)
    stop((std::string(routine) + ": NLAG must be 1, 2, 3, -1, -2 or -3").c_str(),
         ("(/1x,'> Error in Sbr " + std::string(routine) +
          ": NLAG must be 1, 2, 3, -1, -2 or -3:',i6)")
             .c_str(),
         nlag);
  return a;
}

// Whether lag l (0: t, 1: t+1, 2: t+2) is a screening candidate under nlag: every lag built
// for a positive nlag, only the last one for a negative nlag.
bool examined(int nlag, int l) { return nlag > 0 ? l < nlag : l == -nlag - 1; }

// Two-tailed probability of a correlation r over n years by the t test with n - 2 degrees of
// freedom (r = +-1 gives an infinite t and probability 0).
float t_probability(float r, int n) {
  const float t = r / std::sqrt((1.0f - r * r) / static_cast<float>(n - 2));
  return probst(2, t, n - 2, 0);
}

// Whether s(1..n) has any spread (a series without it has no correlation).
bool varies(const float *s, int n) {
  for (int i = 1; i < n; ++i)
    if (s[i] != s[0])
      return true;
  return false;
}

// A correlation that screening may take: defined, and not robcor's failure value.
bool usable(float r) { return !std::isnan(r) && r != missing; }

// Work storage of Screen, grown to the largest call and kept (no allocation per call in a
// run once the first grid point has been screened).
struct ScreenWork {
  std::vector<float> y, x, u, v, seg, w1, w2, w3;
  std::vector<float> r, p;        // 3 per column: Pearson, Spearman, robust
  std::vector<unsigned char> ok;  // 3 per column: the correlation may pass
  std::vector<int> kept;          // kept column numbers, in order
  std::vector<rl::OutItem> items; // one listing row
};

thread_local ScreenWork work;

template <class T> void fit(std::vector<T> &v, std::size_t n) {
  if (v.size() < n)
    v.resize(n);
}

// Prewhitens s(1..n), the calibration years cal_first .. cal_first + n - 1, with a fixed AR(1)
// fitted over the same years (work.seg, w1, w2, w3 as scratch).
void prewhiten_ar1(float *s, int n, int cal_first) {
  float record[ar_record_size] = {};
  prewht(s, work.seg.data(), work.w1.data(), work.w2.data(), work.w3.data(), cal_first, cal_first,
         cal_first + n - 1, cal_first + n - 1, 1, record, n, 0, 0.0f);
}

} // namespace

// lagmat: lagged predictor matrix from one plane of the tree-ring replicate cube.
// In: nlag, the header working years (row nhdr + 1: the chronology table's span), the cube,
// plane, nsel chronologies with header numbers sel and the chronology table's sample counts.
// Out: lag, sized by what it holds: rows for the table's span, nsel * |nlag| columns.
// Chronology k with working years fy..ly (n years) fills, for i = 1..n - |nlag| + 1 (year
// y = fy + i - 1, row y - F + 1), column (k - 1)|nlag| + 1 + l with its value and count of year
// y + l, l = 0..|nlag| - 1; every column of k gets the years fy .. ly - (|nlag| - 1) and source
// h. The year axis (row ncols + 1) is the earliest first and the latest last year over the
// columns (9999 and -9999 when there are none).
// Failure: nlag outside +-1..+-3: console message, RunEnd numerical.
void lagmat(int nlag, const YearTable &hdr_years, int nhdr, const Cube<float> &cube, int plane,
            int nsel, const Mat<int> &counts, const Vec<int> &sel, LaggedMatrix &lag) {
  const int a = lags_of(nlag, "lagmat");
  nsel = std::max(nsel, 0);
  const int F = hdr_years.first(nhdr + 1);
  const int rows = std::max(hdr_years.last(nhdr + 1) - F + 1, 0);
  lag.size(rows, a * nsel);
  for (int k = 1; k <= nsel; ++k) {
    const int h = sel(k);
    const int fy = hdr_years.first(h);
    const int ly = hdr_years.last(h);
    const int n = ly - fy + 1;
    const int c = (k - 1) * a + 1;
    const int o = fy - F;
    for (int i = 1; i <= n - a + 1; ++i) {
      const int row = o + i;
      for (int l = 0; l < a; ++l) {
        lag.values(row, c + l) = cube(row + l, k, plane);
        lag.counts(row, c + l) = counts(row + l, k);
      }
    }
    for (int l = 0; l < a; ++l) {
      lag.years.set(c + l, fy, ly - (a - 1));
      lag.source(c + l) = h;
    }
  }
  lag.ncols = a * nsel;
  int first = 9999, last = -9999;
  for (int j = 1; j <= lag.ncols; ++j) {
    first = std::min(first, lag.years.first(j));
    last = std::max(last, lag.years.last(j));
  }
  lag.years.set(lag.ncols + 1, first, last);
}

// Screen: see the header for the arguments. Steps:
//  1. capacity checks; on pass 1 the two heading records of the correlation listing;
//  2. y = the predictand over the calibration years (AR(1)-prewhitened when armod is -1);
//  3. for every chronology and every candidate lag: Pearson (linreg), Spearman (rankcor) and
//     robust (robcor) correlation with y, over the same years of the column (prewhitened as
//     y); two-tailed probabilities, for Pearson and robust from t = r / sqrt((1 - r^2) /
//     (n - 2)); with |ntail| = 1 halved, and 1 for a correlation of the wrong sign;
//  4. test the stored values at the level, listing one row per chronology and the count
//     found on pass 1, relaxing the level by 5 while nothing passes and it is above 4;
//  5. compact the matrix to the kept columns.
// Lags that are not candidates (the first lags of a negative nlag) are not correlated: the
// listing shows them as 0.000 with "_" flags whatever their correlations.
void Screen(int m, std::span<const std::string> month_codes, LaggedMatrix &lag,
            std::span<const std::string> sites, std::string_view dvar, std::span<const float> pred,
            int pred_first, int pred_years, int cal_first, int cal_last, int nlag, int armod,
            int screen, int ntail, Vec<float> &scorr, int unit, int mxs, int kboot) {
  const int ncols = lag.ncols;
  if (ncols > mxs)
    stop("Screen: too many series",
         "(/1x,'> Error in Sbr Screen: too many series for internal mxss dimension: ',i5)", mxs);
  if (pred_years > screen_max_climate_years)
    stop("Screen: too many climate years",
         "(/1x,'> Error in Sbr Screen: too many climate years for internal mxp1 dimension: ',i5)",
         screen_max_climate_years);
  const int a = lags_of(nlag, "Screen");
  const bool listing = kboot == 1;

  const int n = cal_last - cal_first + 1;
  const int Y0 = lag.years.first(ncols + 1);
  const int row0 = cal_first - Y0 + 1;         // calibration start in the matrix
  const int pos0 = cal_first - pred_first + 1; // and in the predictand

  if (listing) {
    rl::write(unit, head1_fmt, rl::fixlen(dvar, 4));
    rl::write(unit, head2_fmt);
  }

  const std::size_t un = static_cast<std::size_t>(std::max(n, 1));
  fit(work.y, un);
  fit(work.x, un);
  fit(work.u, un);
  fit(work.v, un);
  fit(work.seg, un + 1);
  fit(work.w1, un);
  fit(work.w2, un);
  fit(work.w3, 2);
  const std::size_t cells = 3 * static_cast<std::size_t>(std::max(ncols, 0));
  work.r.assign(cells, 0.0f);
  work.p.assign(cells, 1.0f);
  work.ok.assign(cells, 0);

  // The predictand must cover the calibration years, vary over them, and leave the t tests
  // a degree of freedom; otherwise no column has correlations.
  bool pred_ok = n >= 3 && pos0 >= 1 && pos0 + n - 1 <= pred_years &&
                 pos0 + n - 1 <= static_cast<int>(pred.size());
  float *y = work.y.data();
  if (pred_ok) {
    for (int i = 0; i < n; ++i)
      y[i] = pred[static_cast<std::size_t>(pos0 - 1 + i)];
    pred_ok = varies(y, n);
    if (pred_ok && armod == -1)
      prewhiten_ar1(y, n, cal_first);
  }

  const int nchron = ncols / a;
  for (int k = 1; k <= nchron; ++k) {
    const int c = (k - 1) * a + 1;
    for (int l = 0; l < a; ++l) {
      if (!examined(nlag, l))
        continue;
      const int j = c + l;
      float *r = &work.r[3 * static_cast<std::size_t>(j - 1)];
      float *p = &work.p[3 * static_cast<std::size_t>(j - 1)];
      unsigned char *ok = &work.ok[3 * static_cast<std::size_t>(j - 1)];
      // A column without a value in some calibration year, or without spread over them, has
      // no correlations.
      const bool covers = pred_ok && lag.years.first(j) <= cal_first &&
                          lag.years.last(j) >= cal_last && row0 >= 1 &&
                          row0 + n - 1 <= lag.values.rows();
      const float *x = covers ? lag.values.col(j) + (row0 - 1) : nullptr;
      if (!covers || !varies(x, n)) {
        r[0] = r[1] = r[2] = missing;
        continue;
      }
      if (armod == -1) {
        std::copy(x, x + n, work.x.begin());
        prewhiten_ar1(work.x.data(), n, cal_first);
        x = work.x.data();
      }
      float a0, b0, s0, t0;
      linreg(x, y, n, r[0], a0, b0);
      rankcor(x, y, n, work.u.data(), work.v.data(), r[1], t0, p[1]);
      robcor(x, y, work.u.data(), work.v.data(), n, r[2], a0, b0, s0);
      p[0] = t_probability(r[0], n);
      p[2] = t_probability(r[2], n);
      for (int q = 0; q < 3; ++q)
        ok[q] = usable(r[q]);
    }
    if (std::abs(ntail) == 1) {
      for (int q = 0; q < 3 * a; ++q) {
        float &r = work.r[3 * static_cast<std::size_t>(c - 1) + q];
        float &p = work.p[3 * static_cast<std::size_t>(c - 1) + q];
        p *= 0.5f;
        if ((ntail == 1 && r < 0.0f) || (ntail == -1 && r >= 0.0f))
          p = 1.0f;
      }
    }
  }

  // Screening at a level; relaxed while nothing passes.
  scorr.assign(std::max(ncols, 0), 0.0f);
  const float theta = static_cast<float>(std::abs(screen)) / 100.0f;
  const std::string code =
      rl::fixlen(m >= 1 && m <= static_cast<int>(month_codes.size())
                     ? std::string_view(month_codes[static_cast<std::size_t>(m - 1)])
                     : std::string_view(),
                 3);
  std::vector<int> &kept = work.kept;
  int level = screen;
  for (;;) {
    std::fill(scorr.raw().begin(), scorr.raw().end(), 0.0f);
    kept.clear();
    const float pmax = 1.0f - static_cast<float>(level) / 100.0f;
    auto passes = [&](float r, float p) {
      if (screen >= 0)
        return p < pmax;
      switch (ntail) {
      case 2:
        return std::fabs(r) >= theta;
      case 1:
        return r >= theta;
      case -1:
        return r <= -theta;
      default:
        return false;
      }
    };
    for (int k = 1; k <= nchron; ++k) {
      const int c = (k - 1) * a + 1;
      char flags[9];
      float shown[9] = {};
      std::fill(flags, flags + 9, '_');
      for (int l = 0; l < a; ++l) {
        if (!examined(nlag, l))
          continue;
        const int j = c + l;
        const std::size_t at = 3 * static_cast<std::size_t>(j - 1);
        bool all = true;
        for (int q = 0; q < 3; ++q) {
          const bool pass = work.ok[at + q] && passes(work.r[at + q], work.p[at + q]);
          flags[3 * l + q] = pass ? '*' : ' ';
          shown[3 * l + q] = work.r[at + q];
          all = all && pass;
        }
        if (all) {
          kept.push_back(j);
          scorr(static_cast<int>(kept.size())) =
              (work.r[at] + work.r[at + 1] + work.r[at + 2]) / 3.0f;
        }
      }
      if (listing) {
        std::vector<rl::OutItem> &it = work.items;
        it.clear();
        const std::string site =
            rl::fixlen(k <= static_cast<int>(sites.size())
                           ? std::string_view(sites[static_cast<std::size_t>(k - 1)])
                           : "",
                       90);
        it.emplace_back(std::string_view(code));
        it.emplace_back(static_cast<std::int64_t>(k));
        it.emplace_back(std::string_view(site).substr(3, 16));
        it.emplace_back(static_cast<std::int64_t>(cal_first));
        it.emplace_back(static_cast<std::int64_t>(cal_last));
        for (int q = 0; q < 9; ++q) {
          it.emplace_back(shown[q]);
          it.emplace_back(std::string_view(&flags[q], 1));
        }
        rl::write_items(unit, row_fmt, it);
      }
    }
    const int K = static_cast<int>(kept.size());
    if (listing)
      rl::write(unit, ntail == 1 ? found_plus_fmt : found_fmt, K, static_cast<float>(level), ntail);
    if (K == 0 && level > 4) {
      level -= 5;
      continue;
    }
    break;
  }

  // Compaction in place: kept column j comes from column kept[j - 1] >= j, so nothing is
  // overwritten before it is read.
  const int K = static_cast<int>(kept.size());
  if (K == ncols)
    return;
  int nf = 9999, nl = -9999;
  for (int j = 1; j <= K; ++j) {
    const int s = kept[static_cast<std::size_t>(j - 1)];
    lag.distances(j) = lag.distances(s);
    lag.years.set(j, lag.years.first(s), lag.years.last(s));
    if (j != s)
      lag.labels(j) = lag.labels(s);
    nf = std::min(nf, lag.years.first(j));
    nl = std::max(nl, lag.years.last(j));
  }
  lag.ncols = K;
  lag.years.set(K + 1, nf, nl);
  if (K == 0)
    return;
  // Row 1 becomes year nf: rows move up by d; outside its own years a column holds the
  // missing codes (values and counts alike), so no value of a dropped column or of an earlier
  // row stays behind.
  const int d = nf - Y0;
  const int rows = lag.values.rows();
  for (int j = 1; j <= K; ++j) {
    const int s = kept[static_cast<std::size_t>(j - 1)];
    const int lo = std::max(lag.years.first(j) - nf + 1, 1);
    const int hi = std::min(lag.years.last(j) - nf + 1, rows - d);
    float *vd = lag.values.col(j);
    const float *vs = lag.values.col(s);
    int *cd = lag.counts.col(j);
    const int *cs = lag.counts.col(s);
    for (int i = 1; i < std::min(lo, rows + 1); ++i) {
      vd[i - 1] = missing;
      cd[i - 1] = count_missing;
    }
    for (int i = lo; i <= hi; ++i) { // ascending: the source row i + d is never behind
      vd[i - 1] = vs[i - 1 + d];
      cd[i - 1] = cs[i - 1 + d];
    }
    for (int i = std::max(hi + 1, lo); i <= rows; ++i) {
      vd[i - 1] = missing;
      cd[i - 1] = count_missing;
    }
  }
}

} // namespace vok
