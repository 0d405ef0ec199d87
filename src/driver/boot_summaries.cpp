// Bootstrap summaries of a month slot: nest-correlation limits, final nest mask, per-nest
// and yearly bootstrap medians and limits.
#include "driver/boot_summaries.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/nest_state.hpp"

namespace vok {

void boot_positions(int nboot, int &p5, int &p95) {
  // The constants are single-precision on purpose: 0.05f and 0.95f sit slightly above and
  // below their decimal values, which decides the truncation at NBOOT 10, 100 and 300.
  const float c5 = 0.05f;
  const float c95 = 0.95f;
  p5 = static_cast<int>(static_cast<double>(c5) * nboot - 0.5);
  p95 = static_cast<int>(static_cast<double>(c95) * nboot + 0.5);
}

bool summary_value(float x) {
  return !std::isnan(x) && x != nest_missing && x != spliced_missing && x != -99.9f;
}

BootSummary boot_percentiles(std::vector<float> &values, int nboot, float missing) {
  const int n = static_cast<int>(values.size());
  if (n == 0)
    return {missing, missing, missing};
  std::sort(values.begin(), values.end());
  auto at = [&](int pos) { return values[static_cast<std::size_t>(std::clamp(pos, 1, n) - 1)]; };
  const int m1 = (n + 1) / 2;
  const int m2 = n - (n + 1) / 2 + 1;
  int p5 = 0, p95 = 0;
  boot_positions(nboot, p5, p95);
  return {(at(m1) + at(m2)) / 2.0f, at(p5), at(p95)};
}

int unreached_rows(const Mat<float> &rep, int k, int n) {
  int c = 0;
  if (k < 1 || k > rep.cols())
    return 0;
  for (int r = 1; r <= std::min(n, rep.rows()); ++r)
    if (rep(r, k) == nest_missing)
      ++c;
  return c;
}

void shift_replicate(Mat<float> &rep, int k, int n, int c, float missing) {
  if (c < 1 || k < 1 || k > rep.cols())
    return;
  n = std::min(n, rep.rows());
  c = std::min(c, n);
  for (int r = n; r >= c + 1; --r)
    rep(r, k) = rep(r - c, k);
  for (int r = 1; r <= c; ++r)
    rep(r, k) = missing;
}

void fisher_limits(float r, int years, float missing, float &lo, float &hi) {
  lo = hi = missing;
  if (!(r >= -1.0f && r <= 1.0f) || years <= 3)
    return;
  const float se = 1.0f / std::sqrt(static_cast<float>(years - 3));
  const float z = 0.5f * std::log((1.0f + r) / (1.0f - r));
  // tanh(z) = (e^2z - 1) / (e^2z + 1), without the overflow of e^2z for |r| near 1.
  lo = std::tanh(z - 1.64f * se);
  hi = std::tanh(z + 1.64f * se);
}

namespace {

// Collects the summary values of pass 2..NBOOT+1 from `get(pass)`.
template <class Get> std::vector<float> &replicates(std::vector<float> &v, int nboot, Get get) {
  v.clear();
  for (int k = 2; k <= nboot + 1; ++k) {
    const float x = get(k);
    if (summary_value(x))
      v.push_back(x);
  }
  return v;
}

void open_nest_limits(const TestState &ts) {
  const std::string name =
      test_file(ts, ts.nboot >= 10 ? "nest_corr_boots.txt" : "nest_corr_param.txt");
  open_or_stop(nest_limit_file_unit, name);
}

// Steps of the nest-correlation limits: headers, one row per later nest, final mask and
// the kept nests.
void nest_limits(const SummaryInputs &in, const SpliceState &sp, const std::vector<int> &kept,
                 std::vector<float> &work) {
  const int nboot = in.ts.nboot;
  const bool boot = nboot >= 10;
  const int u = nest_limit_file_unit;
  const int lst = units::listing;
  open_nest_limits(in.ts);
  rl::write(lst, "(/'  ==> CORRELATIONS BETWEEN FIRST AND SUBSEQUENT NESTS')");
  if (boot) {
    rl::write(lst, "(/'                         PARAMETRIC LIMITS           BOOTSTRAP LIMITS')");
    rl::write(lst, "('         NEST    ACTUAL    5% CL   95% CL   MEDIAN    5% CL   95% CL')");
  } else {
    rl::write(lst, "(/'                             PARAMETRIC LIMITS')");
    rl::write(lst, "('             NEST    ACTUAL    5% CL   95% CL')");
  }
  rl::write(u, "(/1x,99('=')/)");
  rl::write(u, "(1x,'Grid point: ',i5/)", in.pt.g);
  if (boot) {
    rl::write(u, "('          Correlations Between First And Subsequent Nests')");
    rl::write(u, "('                     Parametric Limits          Bootstrap Limits')");
    rl::write(u, "('     Nest    Actual   05% CL   95% CL   Median   05% CL   95% CL')");
  } else {
    rl::write(u, "('  Correlations Between First And Subsequent Nests')");
    rl::write(u, "('                         Parametric Limits')");
    rl::write(u, "('         Nest    Actual   05% CL   95% CL')");
  }

  const Mat<float> &nc = sp.nest_corr;
  for (int k = 2; k <= in.accepted; ++k) {
    const bool stored = k - 1 <= nc.rows();
    const float r = stored && nc.cols() >= 1 ? nc(k - 1, 1) : nest_missing;
    float lo = 0.0f, hi = 0.0f;
    fisher_limits(r, sp.nest1_years, nest_missing, lo, hi);
    if (boot) {
      replicates(work, nboot,
                 [&](int p) { return stored && p <= nc.cols() ? nc(k - 1, p) : nest_missing; });
      const BootSummary b = boot_percentiles(work, nboot, nest_missing);
      rl::write(lst, "(i9,' vs',i2,6f9.3)", k, 1, r, lo, hi, b.median, b.lo, b.hi);
      rl::write(u, "(i5,' vs',i2,6f9.3)", k, 1, r, lo, hi, b.median, b.lo, b.hi);
    } else {
      rl::write(lst, "(i13,' vs',i2,3f9.3)", k, 1, r, lo, hi);
      rl::write(u, "(i9,' vs',i2,3f9.3)", k, 1, r, lo, hi);
    }
  }

  std::vector<int> mask;
  for (int k = 1; k <= in.accepted; ++k)
    mask.push_back(k <= sp.mask.size() ? sp.mask(k) : 1);
  rl::write(lst, "(/1x,'  ==> FINAL NESTMASK: ',100i2)", mask);
  rl::write(lst, "(/1x,'  ==> FINAL NUMBER OF NESTED REGRESSION MODELS: ',I3)",
            static_cast<int>(kept.size()));
  std::vector<int> years;
  for (int c : kept) {
    years.push_back(in.nests.first(c));
    years.push_back(in.nests.last(c));
  }
  rl::write(lst, "((7x,'/',6(i5,1x,i5,' /')))", years);
}

// Per-nest statistics of the kept nests, the last one first, so a year in several nests
// ends with the lowest-numbered nest's values.
void nest_statistics(const SummaryInputs &in, SpliceState &sp, const std::vector<int> &kept,
                     bool table, std::vector<float> &work) {
  const int nboot = in.ts.nboot;
  const Cube<float> &bs = in.stats;
  for (int j = static_cast<int>(kept.size()); j >= 1; --j) {
    const int c = kept[static_cast<std::size_t>(j - 1)];
    const int fj = in.nests.first(c);
    const int lj = in.nests.last(c);
    std::vector<float> line;
    for (int s = 1; s <= 7; ++s) {
      replicates(work, nboot, [&](int p) {
        return p <= bs.n1() && s <= bs.n2() && c <= bs.n3() ? bs(p, s, c) : nest_missing;
      });
      const BootSummary b = boot_percentiles(work, nboot, nest_missing);
      line.insert(line.end(), {b.median, b.lo, b.hi});
      if (!table || !summary_value(b.median))
        continue;
      for (int y = fj; y <= lj; ++y) {
        const int row = y - sp.output_first + 1;
        if (row < 1 || row > std::min(sp.output_rows, sp.output.rows()))
          continue;
        sp.output(row, 23 + 3 * (s - 1)) = b.median;
        sp.output(row, 24 + 3 * (s - 1)) = b.lo;
        sp.output(row, 25 + 3 * (s - 1)) = b.hi;
      }
    }
    // RMSE and its limits are in the climate's units and may outgrow f8.3.
    rl::write_widened(units::boot_summary, "(I6,F7.2,F8.2,3I6,21f8.3)", in.pt.g, in.pt.lat,
                      in.pt.lon, j, fj, lj, line);
  }
}

// Leverage and extrapolation limit, row by row of the output table. Each replicate's
// columns are first aligned on the last row as its RECON column is aligned for the
// replicate table; the rows a replicate does not reach hold -99.9 and stay out.
void yearly_limits(const SummaryInputs &in, SpliceState &sp, std::vector<float> &work) {
  const int nboot = in.ts.nboot;
  const int rows = std::min(sp.output_rows, sp.output.rows());
  for (int k = 2; k <= nboot + 1; ++k) {
    const int c = unreached_rows(sp.rep_recon, k, rows);
    for (Mat<float> *rep : {&sp.rep_leverage, &sp.rep_extrap})
      shift_replicate(*rep, k, rows, c, replicate_missing);
  }
  struct LimitColumns {
    const Mat<float> &rep;
    const Vec<float> &obs;
    int obs_col, first_col;
  };
  const LimitColumns parts[2] = {{sp.rep_leverage, sp.obs_leverage, 44, 46},
                                 {sp.rep_extrap, sp.obs_extrap, 45, 49}};
  for (int r = 1; r <= rows; ++r) {
    for (const LimitColumns &pp : parts) {
      if (r <= pp.obs.size())
        sp.output(r, pp.obs_col) = pp.obs(r);
      replicates(work, nboot, [&](int p) {
        return r <= pp.rep.rows() && p <= pp.rep.cols() ? pp.rep(r, p) : nest_missing;
      });
      const BootSummary b = boot_percentiles(work, nboot, spliced_missing);
      sp.output(r, pp.first_col) = b.median;
      sp.output(r, pp.first_col + 1) = b.lo;
      sp.output(r, pp.first_col + 2) = b.hi;
    }
  }
}

} // namespace

void bootstrap_summaries(const SummaryInputs &in, SpliceState &sp) {
  std::vector<int> kept; // pass-1 numbers of the nests the mask keeps
  for (int c = 1; c <= std::min(in.accepted, in.nests.rows()); ++c)
    if (c > sp.mask.size() || sp.mask(c) != 0)
      kept.push_back(c);
  std::vector<float> work;
  work.reserve(static_cast<std::size_t>(std::max(in.ts.nboot, 0)));
  nest_limits(in, sp, kept, work);
  if (in.ts.nboot < 10)
    return;
  const bool table = in.ts.save_switch == 1 && sp.output.cols() >= 51;
  nest_statistics(in, sp, kept, table, work);
  if (table)
    yearly_limits(in, sp, work);
}

} // namespace vok
