// Nest calibration: PC model of a nest, chronology-use list and the order-0 drop.
#include "driver/nest_calibration.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "datafiles/record_layer.hpp"
#include "driver/abandoned_point.hpp"
#include "stats/components.hpp"
#include "stats/crout.hpp"
#include "stats/moments.hpp"
#include "stats/robust.hpp"
#include "stats/sorting.hpp"
#include "stats/stepwise.hpp"

namespace vok {

namespace {

// Model-statistics line of an order-0 nest (26 fields, no RMSE).
constexpr const char *fmt_order0_stats =
    "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3)";
// The same after the position in the process list (bootstrap file).
constexpr const char *fmt_order0_boot =
    "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3)   ";
// The text from column 78 overwrites the end of the ORD field on purpose.
constexpr const char *fmt_order0_summary =
    "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5I5,T78,'--- NO VARIANCE CALIBRATED, NORD = 0 ---') ";

constexpr const char *fmt_use_header =
    "('     LAT      LON     CORR     BETA    \xB1"
    "1 SE     DIST     GPN     LAT',                                       "
    "'      LON    |-------------------------- CHRONOLOGIES USED ---------------------------|')  ";
constexpr const char *fmt_use_row = "(a,f9.3,2f9.5,f9.1,i8,F8.2,F9.2,4X,a,4x,a)) ";

} // namespace

int distance_field(float dis) {
  if (!(std::fabs(dis) < 2.0e9f))
    return 0;
  return static_cast<int>(dis);
}

void write_chronology_use(const NestContext &ctx, const ScreenedColumns &cols,
                          const NestModel &model) {
  rl::write(units::tr_used, fmt_use_header);
  if (cols.matrix == nullptr || cols.corr == nullptr)
    return;
  const LaggedMatrix &lm = *cols.matrix;
  for (int i = 1; i <= lm.ncols; ++i) {
    std::string label = rl::fixlen(lm.labels(i), 90);
    label[37] = ':';
    label[46] = ':';
    // Nest 1 holds every screened column, so entry i is column i; a column beyond the nest's
    // predictors (cannot arise in a run) shows the missing code.
    const float beta = i <= model.weights.size() ? model.weights(i) : nest_missing;
    const float se = i <= model.errors.size() ? model.errors(i) : nest_missing;
    rl::write(units::tr_used, fmt_use_row, std::string_view(label).substr(32, 17), (*cols.corr)(i),
              beta, se, lm.distances(i), ctx.pt.g, ctx.pt.lat, ctx.pt.lon,
              std::string_view(label).substr(0, 32), std::string_view(label).substr(52, 38));
  }
}

void drop_nest(const NestContext &ctx, const NestYears &nest, const NestModel &model,
               NestLineStats &s, const NestPassState &ps) {
  if (ps.accepted != 0 || nest.number != ctx.pass.nests)
    return;
  s.crsq = s.cvre = s.vr2 = s.vre = s.vce = nest_missing;
  const NestPass &pp = ctx.pass;
  const PointState &pt = ctx.pt;
  const int dis = distance_field(pp.dis);
  const auto fields =
      rl::out_items(pt.g, pt.lat, pt.lon, pp.month_code, nest.number, nest.first, nest.last, dis,
                    pp.nsr, pp.ncols, model.k, model.p, 0, s.wrsq, s.wcvre, s.wr2, s.wrr, s.wre,
                    s.wce, pp.ar1, s.crsq, s.cvre, s.vr2, s.vrr, s.vre, s.vce);
  const auto summary =
      rl::out_items(pt.k, pt.g, pt.lat, pt.lon, pp.month_code, nest.number, nest.first, nest.last,
                    dis, pp.nsr, model.m, model.k, model.p, 0);
  // Only the observed-data pass writes to the model-statistics files (units 18, 25, 27),
  // whatever NBOOT: a replicate's line belongs to the bootstrap statistics file alone.
  if (pp.kboot == 1) {
    rl::write_widened_items(units::model_stats, fmt_order0_stats, fields);
    rl::write_widened(units::first_nest, "(F6.2,F8.2,5f8.3)   ", pt.lat, pt.lon, s.crsq, s.cvre,
                      s.vr2, s.vre, s.vce);
    rl::write_items(rl::console_out, fmt_order0_summary, summary);
    rl::write_items(units::second_model, fmt_order0_summary, summary);
  }
  if (pp.boot_lines()) {
    rl::write_widened_items(units::boot_model, fmt_order0_boot, rl::out_items(pt.k, fields));
    rl::write(rl::console_out, "(/1x,'Kboot: ',i3)  ", pp.kboot);
    rl::write_items(rl::console_out, fmt_order0_summary, summary);
  }
}

bool calibrate_nest(const NestContext &ctx, const NestYears &nest, const NestPredictors &set,
                    Vec<float> &predictand, const ScreenedColumns &cols, NestModel &md,
                    NestFit &fit, const NestPassState &ps) {
  const NestPass &pp = ctx.pass;
  const PointState &pt = ctx.pt;
  const int unit = units::listing;
  const int N = nest.length();
  const int m = set.m;
  const int k = set.k;
  const int n = pt.cal.last - pt.cal.first + 1;
  fit.stats = NestLineStats{};
  md.m = m;
  md.k = k;
  md.p = 0;
  md.order = 0;
  md.cum = 0.0f;

  // Scores over the nest years; the unscaled copy serves the hat matrix.
  md.raw.assign(N, k);
  md.pcwork.assign(std::max(m, 1));
  if (k >= 1)
    pcscor(set.values, md.raw, set.eigenvectors, md.pcwork.data(), N, m, k);
  md.scores = md.raw;

  // Eigenvalue table: eigenvalues normalised by the mean of the k kept ones.
  float mean = 0.0f;
  for (int i = 1; i <= k; ++i)
    mean += set.eigenvalues(i);
  if (k >= 1)
    mean /= static_cast<float>(k);
  if (pp.kboot == 1)
    rl::write(unit, "(t16,'ORDER   EIGENVALUE   VARIANCE   CUMULATIVE     GUIOT PVP')");
  float running = 0.0f;
  float pvp = 1.0f;
  for (int i = 1; i <= k; ++i) {
    // Unit-variance scores; a component without positive variance has scores of 0.
    const float lambda = set.eigenvalues(i);
    float *col = md.scores.col(i);
    for (int t = 0; t < N; ++t)
      col[t] = lambda > 0.0f ? col[t] / std::sqrt(lambda) : 0.0f;
    const float e = set.eigenvalues(i) / mean;
    const float percent = 100.0f * e / static_cast<float>(k);
    running += percent;
    pvp *= e;
    if (e >= 1.0f)
      ++md.p;
    // Guiot's PVP, a running product, can outgrow its column with many components.
    if (pp.kboot == 1)
      rl::write_widened(unit, "(t16,i5,f12.4,f12.4,f12.4,f15.4)", i, e, percent, running, pvp);
  }
  const int p = md.p;
  if (pp.kboot == 1)
    rl::write(unit, "(/t27,'EIGENVALUE ORDER CUTOFF CHOSEN: ',i3)", p);
  if (pp.listing()) {
    rl::write(unit, "(/T30,'CALIBRATION PERIOD:',2I5/)   ", pt.cal.first, pt.cal.last);
    rl::write(unit, "(' STEP  VAR   PCVAR    CORR   TSTAT     ',"
                    "'RSQ    CUM    ARSQ     ERE    CVRE     AIC      BIC')");
    rl::write(unit, "(' ----  ---   -----    ----   -----     ',"
                    "'---    ---    ----     ---    ----     ---      ---')");
  }

  md.cal_row = pt.cal.first - nest.first + 1;
  md.ver_row = pt.ver.first - nest.first + 1;
  md.pred_cal = pt.cal.first - std::min(pt.first_year, pt.ver.first) + 1;
  md.pred_ver = pt.ver.first - pt.first_year + 1;

  // Predictand standardised over the calibration years.
  float pm = 0.0f, ps_ = 0.0f;
  meansd(predictand.data() + (md.pred_cal - 1), n, pm, ps_, 0);
  for (int i = 1; i <= predictand.size(); ++i)
    predictand(i) = (predictand(i) - pm) / ps_;

  // Candidates: correlation with the predictand, entry order by decreasing square.
  md.ccorr.assign(p);
  md.csq.assign(p);
  md.entry.assign(p, 0);
  for (int i = 1; i <= p; ++i) {
    float r = 0.0f, a = 0.0f, b = 0.0f;
    linreg(md.scores.col(i) + (md.cal_row - 1), predictand.data() + (md.pred_cal - 1), n, r, a, b);
    md.ccorr(i) = r;
    md.csq(i) = r * r;
  }
  if (p >= 2)
    hpindx(p, md.csq.data(), md.entry.data());
  else if (p == 1)
    md.entry(1) = 1;

  md.xc.assign(n, p);
  md.yc.assign(n);
  for (int j = 1; j <= p; ++j) {
    const float *s = md.scores.col(md.entry(j)) + (md.cal_row - 1);
    std::copy(s, s + n, md.xc.col(j));
  }
  for (int t = 1; t <= n; ++t)
    md.yc(t) = predictand(md.pred_cal + t - 1);

  const char print = (pp.kboot == 1 || pp.nboot == 10) ? 'y' : 'n';
  md.weights.assign(m, 0.0f);
  md.errors.assign(m, 0.0f);
  if (!ordsel(md.ccorr, set.eigenvectors, set.eigenvalues, md.entry, md.weights, md.errors, p, k, m,
              n, md.order, md.cum, md.xc, md.yc.data(), unit, print, ctx.rs.order_choice))
    throw PointAbandoned{nest.number, "STEPWISE REGRESSION"};

  if (md.order < 1) {
    drop_nest(ctx, nest, md, fit.stats, ps);
    return false;
  }

  md.cores.assign(N, 0.0f);
  for (int t = 1; t <= N; ++t) {
    float sum = 0.0f;
    for (int q = 1; q <= m; ++q)
      sum += static_cast<float>(set.counts(t, q));
    md.cores(t) = sum;
  }

  // Leverage of the selected order, from the unscaled scores.
  const int K = md.order;
  md.selected.assign(N, K);
  for (int d = 1; d <= K; ++d) {
    const float *s = md.raw.col(md.entry(d));
    std::copy(s, s + N, md.selected.col(d));
  }
  md.work.assign(N, K);
  md.hat.assign(K, K);
  md.leverage.assign(N);
  hatmat(md.selected, md.work, md.hat, K, N, n, md.cal_row - 1, md.leverage);

  if (pp.kboot == 1 && nest.number == 1)
    write_chronology_use(ctx, cols, md);
  return true;
}

} // namespace vok
