#include "driver/point_tables.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/file_names.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/result_tables.hpp"
#include "datafiles/run_mode.hpp"
#include "driver/boot_summaries.hpp"
#include "driver/nest_state.hpp"
#include "stats/splines.hpp"

namespace vok {

namespace {

constexpr int lowpass_period = 20;

// Which of the two names, in transformed units (the chosen power) or back-transformed (1.0).
enum class Table { recon, boots };

std::string table_name(Table t, const RunState &st, const TestState &ts, const PointState &pt,
                       int slot, float power) {
  std::string name;
  const RuntimeLine &l = ts.line;
  if (t == Table::recon)
    fnrecon(name, st.month_codes, pt.g, slot, pt.lat, pt.lon, l.dvar, l.dist, l.mins, l.screen,
            l.wgt, pt.power_switch, power, l.armod, l.hplp);
  else
    fnboots(name, st.month_codes, pt.g, slot, pt.lat, pt.lon, l.dvar, l.dist, l.mins, l.screen,
            l.wgt, pt.power_switch, power, l.armod, l.hplp);
  return with_name_tag(name, ts.name_tag);
}

// Low-pass of column `src` rows 1..k into column `dst` rows 1..k. Each run of rows holding
// values is smoothed on its own and rows holding the missing code stay missing, so a few
// missing rows (a reconstruction ending before the calibration and verification years end)
// cannot blank a whole column; a run shorter than the spline's four values stays missing,
// and a failed spline leaves its marker in the run's first row and the missing code in the
// other rows.
void lowpass_column(Mat<float> &x, int src, int dst, int k, int capacity, std::vector<float> &in,
                    std::vector<float> &out) {
  for (int r = 1; r <= k; ++r)
    x(r, dst) = spliced_missing;
  for (int r = 1; r <= k;) {
    if (x(r, src) == spliced_missing) {
      ++r;
      continue;
    }
    const int a = r;
    while (r <= k && x(r, src) != spliced_missing)
      ++r;
    const int len = r - a;
    if (len < 4)
      continue;
    in.resize(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i)
      in[static_cast<std::size_t>(i)] = x(a + i, src);
    out.assign(static_cast<std::size_t>(len), spliced_missing);
    SPLINE(len, in.data(), out.data(), lowpass_period, capacity);
    for (int i = 0; i < len; ++i)
      x(a + i, dst) = out[static_cast<std::size_t>(i)];
  }
}

// Bootstrap replicate table of `nboot` replicates (store columns 2..nboot+1), rows 1..n.
// In transformed units the decimals follow the mean of replicate 1 (missing values left
// out; none gives three decimals), back-transformed its largest absolute value.
void write_replicates(const Mat<float> &rep, int nboot, int first, int n, bool back) {
  std::vector<int> numbers(static_cast<std::size_t>(nboot));
  for (int k = 1; k <= nboot; ++k)
    numbers[static_cast<std::size_t>(k - 1)] = k;
  const char *head = "(' year',i8,2999i10)";
  const char *fmt = "(i5,3000f10.3)";
  if (!back) {
    double sum = 0.0;
    int count = 0;
    for (int r = 1; r <= n; ++r)
      if (rep(r, 2) != replicate_missing) {
        sum += rep(r, 2);
        ++count;
      }
    const double mean = count > 0 ? sum / count : 0.0;
    if (mean >= 1000.0)
      fmt = "(i5,3000f10.1)";
    else if (mean >= 100.0)
      fmt = "(i5,3000f10.2)";
  } else {
    float big = 0.0f;
    for (int r = 1; r <= n; ++r)
      big = std::max(big, std::fabs(rep(r, 2)));
    head = "(' year',i8,999i10)";
    fmt = "(i5,1000f10.3)";
    if (big >= 1000.0f) {
      head = "(' year',i9,999i11)";
      fmt = "(i5,1000f11.1)";
    } else if (big >= 100.0f) {
      fmt = "(i5,1000f10.2)";
    }
  }
  rl::write(point_table_unit, head, numbers);
  std::vector<float> row(static_cast<std::size_t>(nboot));
  for (int r = 1; r <= n; ++r) {
    for (int k = 1; k <= nboot; ++k)
      row[static_cast<std::size_t>(k - 1)] = rep(r, k + 1);
    rl::write_widened(point_table_unit, fmt, first + r - 1, row);
  }
}

// Aligns replicate columns 2..nboot+1 on the last row: the c values -9.99 of a column (the
// rows after the end of a replicate that starts late) become c leading rows of -99.9.
void align_replicates(Mat<float> &rep, int nboot, int n) {
  for (int k = 2; k <= nboot + 1; ++k)
    shift_replicate(rep, k, n, unreached_rows(rep, k, n), replicate_missing);
}

// Columns 11..20 of the bootstrap table: the median and the depth-widened 5%/95% limits of
// the replicates of each row 1..m, the prediction limits, and their low-passes.
void bootstrap_columns(Mat<float> &x, const Mat<float> &rep, int nboot, int n, int m,
                       float depth_max, int capacity) {
  std::vector<float> w;
  w.reserve(static_cast<std::size_t>(nboot));
  for (int r = 1; r <= m; ++r) {
    w.clear();
    for (int k = 1; k <= nboot; ++k)
      if (rep(r, k + 1) != replicate_missing && summary_value(rep(r, k + 1)))
        w.push_back(rep(r, k + 1));
    if (w.empty()) { // no replicate reaches the year: no median and no limits
      for (int col = 11; col <= 15; ++col)
        x(r, col) = spliced_missing;
      continue;
    }
    const BootSummary b = boot_percentiles(w, nboot, spliced_missing);
    const float med = b.median;
    float lo = b.lo;
    float hi = b.hi;
    const float crns = x(r, 3);
    if (crns > 0.0f) { // widened by the sample depth: the deepest rows keep their limits
      const float f = std::sqrt(depth_max / crns);
      lo = med - std::fabs((med - lo) * f);
      hi = med + std::fabs((hi - med) * f);
    }
    x(r, 11) = med;
    x(r, 12) = lo;
    x(r, 13) = hi;
    // H = RMSEUP95 sqrt(1 + HATUP95); no prediction limits where either is missing.
    const float rmse95 = x(r, 43), hat95 = x(r, 48);
    if (rmse95 == spliced_missing || hat95 == spliced_missing || !(1.0f + hat95 >= 0.0f)) {
      x(r, 14) = spliced_missing;
      x(r, 15) = spliced_missing;
    } else {
      const float h = rmse95 * std::sqrt(1.0f + hat95);
      x(r, 14) = lo - h;
      x(r, 15) = hi + h;
    }
  }
  for (int r = m + 1; r <= n; ++r) {
    x(r, 11) = x(r, 1);
    for (int col = 12; col <= 15; ++col)
      x(r, col) = spliced_missing;
  }
  std::vector<float> in, out;
  lowpass_column(x, 11, 16, n, capacity, in, out);
  for (int col = 12; col <= 15; ++col)
    lowpass_column(x, col, col + 5, m, capacity, in, out);
}

} // namespace

void point_tables(const RunState &st, const TestState &ts, const PointState &pt, PointClimate &pc,
                  int slot, SpliceState &sp) {
  if (ts.point_tables != 1 || st.run_mode != mode_reconstruct)
    return;
  const int n = sp.output_rows;
  if (n < 1 || sp.output.rows() < n || sp.output.cols() < 51)
    return;
  Mat<float> &x = sp.output;
  const int F = sp.output_first;
  const int E = std::max(pt.cal.last, pt.ver.last);
  const int m = std::clamp(E - F + 1, 0, n); // rows up to the last reconstructed year
  const int capacity = st.lim.mxy;
  const bool back = pt.power_switch != 0 && slot == 13; // months of "MON" are not transformed
  std::vector<float> in, out;

  // Observed predictand and its low-pass at the rows of the climate years.
  const int ny = pt.nyears;
  if (ny >= 1) {
    const float *obs = pc.series(slot, 0);
    in.assign(obs, obs + ny);
    out.assign(static_cast<std::size_t>(ny), spliced_missing);
    SPLINE(ny, in.data(), out.data(), lowpass_period, capacity);
    for (int i = 0; i < ny; ++i) {
      const int r = pt.first_year + i - F + 1;
      if (r >= 1 && r <= n) {
        x(r, 11) = in[static_cast<std::size_t>(i)];
        x(r, 12) = out[static_cast<std::size_t>(i)];
      }
    }
  }

  const int nboot = ts.nboot;
  const bool boot = nboot >= 10 && sp.rep_recon.cols() >= nboot + 1 && sp.rep_recon.rows() >= n;
  if (boot) {
    for (int r = 1; r <= n; ++r) {
      x(r, 21) = x(r, 11);
      x(r, 22) = x(r, 12);
    }
    align_replicates(sp.rep_recon, nboot, n);
    create_file(point_table_unit, table_name(Table::boots, st, ts, pt, slot, pt.power));
    write_replicates(sp.rep_recon, nboot, F, n, false);
    rl::close(point_table_unit);
    bootstrap_columns(x, sp.rep_recon, nboot, n, m, sp.depth_max, capacity);

    create_file(point_table_unit, table_name(Table::recon, st, ts, pt, slot, pt.power));
    wrboots(x, 51, F, n, 1, point_table_unit);
    rl::close(point_table_unit);
    if (back) {
      create_file(point_table_unit, table_name(Table::recon, st, ts, pt, slot, 1.0f));
      for (int r = 1; r <= n; ++r) {
        for (int c : {1, 2})
          x(r, c) = undo_power(x(r, c), pt.power, spliced_missing);
        // Columns 5..16 from 11..22; ascending, so each source is read before it is replaced.
        for (int c = 5; c <= 16; ++c)
          x(r, c) = undo_power(x(r, c + 6), pt.power, spliced_missing);
      }
      wrboots2(x, 16, F, n, 1, point_table_unit);
      rl::close(point_table_unit);

      create_file(point_table_unit, table_name(Table::boots, st, ts, pt, slot, 1.0f));
      for (int k = 2; k <= nboot + 1; ++k)
        for (int r = 1; r <= n; ++r)
          sp.rep_recon(r, k) = undo_power(sp.rep_recon(r, k), pt.power, replicate_missing);
      write_replicates(sp.rep_recon, nboot, F, n, true);
      rl::close(point_table_unit);
    }
    return;
  }

  create_file(point_table_unit, table_name(Table::recon, st, ts, pt, slot, pt.power));
  for (int r = 1; r <= m && r <= sp.obs_predint.size(); ++r) {
    const float pi = sp.obs_predint(r);
    x(r, 13) = pi;
    if (pi != spliced_missing && x(r, 1) != spliced_missing) {
      x(r, 14) = x(r, 1) - pi;
      x(r, 15) = x(r, 1) + pi;
    }
    x(r, 19) = sp.obs_leverage(r);
    x(r, 20) = sp.obs_extrap(r);
  }
  for (int c = 13; c <= 15; ++c)
    lowpass_column(x, c, c + 3, m, capacity, in, out);
  wrrecon(x, 20, F, n, 1, point_table_unit);
  rl::close(point_table_unit);
  if (back) {
    create_file(point_table_unit, table_name(Table::recon, st, ts, pt, slot, 1.0f));
    static constexpr int source[11] = {0, 1, 2, 3, 4, 11, 12, 14, 15, 17, 18};
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= 10; ++c)
        x(r, c) =
            c == 3 || c == 4 ? x(r, c) : undo_power(x(r, source[c]), pt.power, spliced_missing);
    wrrecon2(x, 10, F, n, 1, point_table_unit);
    rl::close(point_table_unit);
  }
}

} // namespace vok
