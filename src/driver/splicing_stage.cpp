// Splicing stage of a pass: mask, splice, continuation, stabilisation, low-pass, replicate
// store and the decadal-format statistic files.
#include "driver/splicing_stage.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/result_tables.hpp"
#include "stats/moments.hpp"
#include "stats/splicing.hpp"
#include "stats/splines.hpp"

namespace vok {

namespace {

constexpr int lowpass_period = 20;

// The twelve per-year nest tables in reconstruction-table column order.
std::array<const Mat<float> *, 12> nest_tables(const PerYearNests &py) {
  return {&py.recon, &py.crns, &py.cores, &py.crsq,     &py.cvre,    &py.vrsq,
          &py.vre,   &py.vce,  &py.rmse,  &py.leverage, &py.predint, &py.extrap};
}

// Integer part of v, cut toward zero; 0 for a value that is not a number or out of range.
int truncated(float v) { return v > -2.0e9f && v < 2.0e9f ? static_cast<int>(v) : 0; }

// Pass-1 nest number of the c-th accepted nest of the pass (its identity; c itself when the
// identity is unset).
int identity_of(const NestPassState &ps, int c) {
  const int id = c <= ps.accepted_identity.size() ? ps.accepted_identity(c) : 0;
  return id >= 1 ? id : c;
}

// Resets what the month slot keeps from pass to pass (pass 1 of every slot).
void start_slot(const SpliceInputs &in, const NestPassState &ps, SpliceState &sp) {
  const int nests = std::max(ps.accepted, 1);
  sp.mask.assign(nests, 1);
  sp.nest1_years = 0;
  sp.accepted_before_mask = 0;
  sp.nest_corr.assign(std::max(nests - 1, 1), in.ts.nboot + 1, nest_missing);
  sp.depth_max = -999.0f;
  if (in.pass.slot == 1) { // first month of a grid point in monthly mode
    MonthlyTables &mt = sp.monthly;
    for (std::size_t q = 0; q < mt.t.size(); ++q) // NCRNS and NCORES -99.9, the rest -99.99
      mt.t[q].assign(in.st.lim.mxy, 12, q == 1 || q == 2 ? -99.9f : spliced_missing);
    mt.month_first.assign(12, 9999);
    mt.month_last.assign(12, -9999);
    mt.point_first = 9999;
    mt.point_last = -9999;
  }
}

// Years of the last nest the pass visited (the period of a pass with no accepted nest).
void last_visited(const SpliceInputs &in, int &first, int &rows) {
  const int e = std::max(in.pt.cal.last, in.pt.ver.last);
  if (in.count >= 1 && in.count <= in.nests.rows()) {
    first = in.nests.first(in.count);
    rows = std::min(in.nests.last(in.count), e) - first + 1;
  } else {
    first = in.pt.first_year;
    rows = 0;
  }
  rows = std::max(rows, 0);
}

// Drops the masked nests and splices the kept ones into the reconstruction table. Returns
// false, splicing nothing, when the mask leaves no nest (a replicate that lost the nests the
// mask keeps).
bool splice_nests(const SpliceInputs &in, NestPassState &ps, SpliceState &sp) {
  const int nnest = ps.accepted;
  sp.kept_years.assign(nnest);
  std::vector<int> source;
  for (int c = 1; c <= nnest; ++c) {
    const int id = identity_of(ps, c);
    const bool keep = id > sp.mask.size() || sp.mask(id) != 0;
    if (!keep)
      continue;
    source.push_back(c);
    sp.kept_years.set(static_cast<int>(source.size()), ps.accepted_years.first(c),
                      ps.accepted_years.last(c));
  }
  sp.kept = static_cast<int>(source.size());
  if (sp.kept == 0)
    return false;
  int earliest = 9999, latest = -9999;
  for (int p = 1; p <= sp.kept; ++p) {
    earliest = std::min(earliest, sp.kept_years.first(p));
    latest = std::max(latest, sp.kept_years.last(p));
  }
  const int axis = latest - earliest + 1;
  sp.first = sp.kept_years.first(sp.kept);
  sp.last = sp.kept_years.last(sp.kept);

  const int climate_last = in.pt.first_year + in.pt.nyears - 1;
  const int rows = std::max({axis, climate_last - sp.first + 1, 1});
  sp.table.assign(rows, 12, spliced_missing);
  sp.spliced.assign(axis);

  const auto tables = nest_tables(ps.per_year);
  for (int k = 1; k <= 12; ++k) {
    const Mat<float> &src = *tables[static_cast<std::size_t>(k - 1)];
    // A copy with room for the axis and the scratch column: splice realigns in place.
    sp.work.assign(std::max(axis, src.rows()), sp.kept + 1, nest_missing);
    for (int p = 1; p <= sp.kept; ++p)
      std::copy(src.col(source[static_cast<std::size_t>(p - 1)]),
                src.col(source[static_cast<std::size_t>(p - 1)]) + src.rows(), sp.work.col(p));
    splice(sp.work, std::span<float>(sp.spliced.data(), static_cast<std::size_t>(axis)),
           sp.kept_years, sp.kept);
    // The axis starts at the earliest first year, which is F (the last kept nest).
    for (int r = 1; r <= axis; ++r)
      sp.table(r, k) = sp.spliced(r);
  }
  return true;
}

// A pass with no nest to splice: the reconstruction is missing over the last nest visited.
void missing_pass(const SpliceInputs &in, SpliceState &sp) {
  int F = 0, N = 0;
  last_visited(in, F, N);
  sp.first = F;
  sp.rows = N;
  sp.last = F + N - 1;
  sp.kept = 0;
  sp.table.assign(std::max(N, 1), 12, spliced_missing);
  sp.series.assign(std::max(N, 1), spliced_missing);
  sp.lowpass.assign(std::max(N, 1), spliced_missing);
  sp.counts.assign(std::max(N, 1), 0);
  sp.staging.assign(std::max(N, 1), 10, spliced_missing);
  if (in.pass.kboot == 1) {
    for (Vec<float> *v : {&sp.obs_leverage, &sp.obs_predint, &sp.obs_extrap})
      v->assign(std::max(N, 1), spliced_missing);
    sp.obs_first = F;
  }
}

// Mask (pass 1) and correlation store (every pass) of two or more accepted nests.
void correlate_nests(const SpliceInputs &in, NestPassState &ps, SpliceState &sp) {
  const int nnest = ps.accepted;
  if (in.pass.kboot == 1) {
    nestcor(ps.per_year.recon, ps.accepted_years, nnest, sp.mask, in.rs.min_nest_corr, in.pt.g,
            units::nest_screen);
  }
  // The correlations go to the rows of the pass-1 nests; a pass whose first accepted nest is
  // not pass-1 nest 1 has no correlation with nest 1 to store.
  if (identity_of(ps, 1) != 1)
    return;
  sp.corr_tmp.assign(nnest - 1, 1, nest_missing);
  nestcor2(ps.per_year.recon, ps.accepted_years, nnest, sp.corr_tmp, 1);
  for (int k = 2; k <= nnest; ++k) {
    const int row = identity_of(ps, k) - 1;
    if (row >= 1 && row <= sp.nest_corr.rows() && in.pass.kboot <= sp.nest_corr.cols())
      sp.nest_corr(row, in.pass.kboot) = sp.corr_tmp(k - 1, 1);
  }
}

// The variance stabilisation of rows 1..ns of the reconstruction series.
void stabilise(const SpliceInputs &in, const NestPassState &ps, SpliceState &sp, int ns) {
  const int period = in.rs.stab_period;
  sp.smooth.assign(std::max(ns, 1));
  Vec<float> trial = sp.series; // stabsp leaves its input unchanged only on some failures
  int status = 0;
  stabsp(trial.data(), sp.smooth.data(), sp.counts.data(), ns, period, in.st.lim.mxy, status);
  if (status != 0) {
    rl::write(rl::console_out, "(1x,i4,'-YR SPLINE <0 FOR VARIANCE STABILIZATION AT YR: ',i4)",
              period, status);
    rl::pause("");
    return; // the unstabilised series stays for everything after
  }
  const int row = in.pt.cal.first - sp.first + 1;
  const int n = in.pt.cal.last - in.pt.cal.first + 1;
  if (row < 1 || row + n - 1 > ns || n < 2)
    return;
  float mean = 0.0f, sd = 0.0f;
  meansd(&trial(row), n, mean, sd, 0);
  for (int r = 1; r <= ns; ++r) {
    const float v = (trial(r) - mean) / sd * ps.target_sd + ps.target_mean;
    sp.series(r) = v;
    sp.table(r, recon_col::recon) = v;
  }
}

// One decadal block: heading and decade rows; in monthly mode the month's column of table q.
void write_block(const SpliceInputs &in, SpliceState &sp, int unit, const Vec<float> &x,
                 int monthly_table) {
  decadal_heading(unit, in.ts.line.dvar, in.pt.g, in.pt.lat, in.pt.lon, in.pass.month_code,
                  sp.first, sp.last);
  decprt(std::span<const float>(x.data(), static_cast<std::size_t>(sp.rows)), sp.rows, sp.first,
         unit);
  const bool monthly = (in.ts.monthly == 'Y' || in.ts.monthly == 'y') && in.pass.slot <= 12;
  if (monthly && monthly_table >= 1) {
    Mat<float> &t = sp.monthly.t[static_cast<std::size_t>(monthly_table - 1)];
    for (int r = 1; r <= std::min(sp.rows, t.rows()); ++r)
      t(r, in.pass.slot) = x(r);
  }
}

// The ten decadal blocks (pass 1, SAVE >= 1) and the output-table columns 1..10.
void decadal_files(const SpliceInputs &in, SpliceState &sp) {
  const int N = sp.rows;
  sp.output.assign(std::max(N, 1), 51, spliced_missing);
  sp.output_first = sp.first;
  sp.output_rows = N;
  for (int c = 1; c <= 10; ++c)
    for (int r = 1; r <= N; ++r)
      sp.output(r, c) = sp.staging(r, c);

  const bool monthly = (in.ts.monthly == 'Y' || in.ts.monthly == 'y') && in.pass.slot <= 12;
  Vec<float> &x = sp.block;
  x.assign(std::max(N, 1), spliced_missing);

  write_block(in, sp, units::dec_recs, sp.series, 0);
  for (int r = 1; r <= N; ++r)
    x(r) = sp.series(r);
  // Block 2, back in the units of the data. Only the season slot is ever transformed: the
  // months of a "MON" run have no block 2, and RECONS takes their reconstruction as it is.
  if (in.pt.power_switch == 1 && in.pass.slot == season_slot) {
    for (int r = 1; r <= N; ++r)
      x(r) = undo_power(sp.series(r), in.pt.power, spliced_missing);
    write_block(in, sp, units::dec_iptrecs, x, 0);
  }
  if (monthly) { // RECONS
    MonthlyTables &mt = sp.monthly;
    Mat<float> &t = mt.t[0];
    for (int r = 1; r <= std::min(N, t.rows()); ++r)
      t(r, in.pass.slot) = x(r);
    mt.month_first(in.pass.slot) = sp.first;
    mt.month_last(in.pass.slot) = sp.first + N - 1;
    mt.point_first = std::min(mt.point_first, sp.first);
    mt.point_last = std::max(mt.point_last, sp.first + N - 1);
  }

  for (int r = 1; r <= N; ++r) {
    x(r) = sp.table(r, recon_col::crns);
    sp.depth_max = std::max(sp.depth_max, x(r));
  }
  write_block(in, sp, units::dec_first, x, 2);
  for (int r = 1; r <= N; ++r)
    x(r) = static_cast<float>(truncated(sp.table(r, recon_col::cores) + 0.5f));
  write_block(in, sp, units::dec_first + 1, x, 3);
  // Units 34..39: CRSQ, CVRE, VRSQ, VRE, VCE, RMSE; monthly tables 4..9.
  for (int q = 0; q < 6; ++q) {
    for (int r = 1; r <= N; ++r)
      x(r) = sp.table(r, recon_col::crsq + q);
    write_block(in, sp, units::dec_first + 2 + q, x, 4 + q);
  }
}

} // namespace

void decadal_heading(int unit, const std::string &dvar, int g, float lat, float lon,
                     const std::string &month_code, int first, int last) {
  const char *fmt = unit == units::dec_first + 2
                        ? "(1x,a4,'  GRID POINT #',i5,'  --  LAT ',f5.2,a1,3x,'LON ',"
                          "f6.2,a1,'  --  ',a3,'  --',2i6)"
                        : "(1x,a4,' GRID POINT #',i5,'  --  LAT ',f5.2,a1,3x,'LON ',"
                          "f6.2,a1,'  --  ',a3,'  --',2i6)";
  rl::write(unit, fmt, rl::fixlen(dvar, 4), g, std::fabs(lat), std::string(lat >= 0.0f ? "N" : "S"),
            std::fabs(lon), std::string(lon >= 0.0f ? "E" : "W"), rl::fixlen(month_code, 3), first,
            last);
}

void splice_pass(const SpliceInputs &in, NestPassState &ps, SpliceState &sp) {
  const int kboot = in.pass.kboot;
  if (kboot == 1)
    start_slot(in, ps, sp);
  const int nnest = ps.accepted;
  const int E = std::max(in.pt.cal.last, in.pt.ver.last);
  const int C = in.pt.first_year + in.pt.nyears - 1;
  sp.kept = 0;

  bool spliced = false;
  if (nnest >= 1) {
    if (nnest >= 2)
      correlate_nests(in, ps, sp);
    sp.accepted_before_mask = nnest;
    if (kboot == 1)
      sp.nest1_years = ps.accepted_years.last(1) - ps.accepted_years.first(1) + 1;
    spliced = splice_nests(in, ps, sp);
  } else {
    sp.accepted_before_mask = 0;
  }
  if (!spliced) {
    missing_pass(in, sp);
  } else {
    sp.rows = sp.last - sp.first + 1;

    if (kboot == 1) { // observed leverage record
      const int rows = sp.table.rows();
      sp.obs_first = sp.first;
      for (Vec<float> *v : {&sp.obs_leverage, &sp.obs_predint, &sp.obs_extrap})
        v->assign(rows, spliced_missing);
      for (int r = 1; r <= sp.rows; ++r) {
        sp.obs_leverage(r) = sp.table(r, recon_col::leverage);
        sp.obs_predint(r) = sp.table(r, recon_col::predint);
        sp.obs_extrap(r) = sp.table(r, recon_col::extrap);
      }
    }

    // Continuation with the observed climate after the later of the two periods.
    const float *obs = in.pc.series(in.pass.slot, 0);
    if (C > E) {
      const int base = E - sp.first + 1;
      for (int i = 1; i <= C - E; ++i)
        sp.table(base + i, recon_col::recon) = obs[E + i - in.pt.first_year];
      sp.last = C;
      sp.rows = C - sp.first + 1;
    }
    const int N = sp.rows;
    sp.series.assign(N);
    sp.counts.assign(N);
    for (int r = 1; r <= N; ++r) {
      sp.series(r) = sp.table(r, recon_col::recon);
      sp.counts(r) = truncated(sp.table(r, recon_col::crns));
    }
    if (in.rs.stab_period >= 100) {
      const int ns = C > E ? N - (C - E) : N;
      if (ns >= 1)
        stabilise(in, ps, sp, ns);
    }

    sp.lowpass.assign(N);
    SPLINE(N, sp.series.data(), sp.lowpass.data(), lowpass_period, in.st.lim.mxy);
    sp.staging.assign(N, 10, spliced_missing);
    for (int r = 1; r <= N; ++r) {
      sp.staging(r, 1) = sp.series(r);
      sp.staging(r, 2) = sp.lowpass(r);
      for (int c = 3; c <= 10; ++c)
        sp.staging(r, c) = sp.table(r, c - 1); // CRNS .. RMSE
    }
  }

  // Replicate reconstruction store; sized on pass 1 to the pass-1 rows.
  const int nboot = in.ts.nboot;
  if (kboot == 1) {
    const int rows = nboot >= 10 ? std::max(sp.rows, 1) : 0;
    for (Mat<float> *m : {&sp.rep_recon, &sp.rep_leverage, &sp.rep_extrap})
      m->assign(rows, nboot >= 10 ? nboot + 1 : 0, nest_missing);
  } else if (nboot >= 10 && spliced && kboot <= sp.rep_recon.cols()) {
    const int n = std::min(sp.rows, sp.rep_recon.rows());
    for (int r = 1; r <= n; ++r) {
      sp.rep_recon(r, kboot) = sp.table(r, recon_col::recon);
      sp.rep_leverage(r, kboot) = sp.table(r, recon_col::leverage);
      sp.rep_extrap(r, kboot) = sp.table(r, recon_col::extrap);
    }
  }

  if (kboot == 1 && in.ts.save_switch == 1)
    decadal_files(in, sp);
}

} // namespace vok
