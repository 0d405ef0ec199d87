// Nest acceptance, rescaling, prediction intervals and statistics lines.
#include "driver/nest_acceptance.hpp"

#include <cmath>

#include "datafiles/record_layer.hpp"
#include "driver/abandoned_point.hpp"
#include "driver/nest_calibration.hpp"
#include "stats/moments.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"
#include "stats/verify.hpp"

namespace vok {

namespace {

// The 27 edit descriptors match write_model_line's argument order: field1, the twelve head fields
// (month as a3), the six white statistics, ar1, the six red statistics, and RMSE under f10.3.
constexpr const char *fmt_model_line = "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,"
                                       "2f7.3,f8.3,2f7.3,2f8.3,f10.3)";
// The two leading I6 fields take num and gpt; the lone i5 after CVRE takes the whole-number
// verification-year count from count_field.
constexpr const char *fmt_summary_line =
    "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,i5,2f7.3,2f8.3,f10.3)";

// Code of a missing or not significant statistic in the summary tables.
constexpr float coded_missing = -99.9f;

// NYV as printed: truncated toward zero (0 when not a number).
int count_field(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0; }

} // namespace

// Only a value exactly equal to coded_missing becomes blanks plus "NaN". Width 8 gives five blanks
// then "NaN". Any width other than 10 is written under f8.3.
std::string coded_text(float v, int width) {
  if (v == coded_missing)
    return std::string(static_cast<std::size_t>(width - 3), ' ') + "NaN";
  return width == 10 ? rl::iwrite_widened(-1, "(f10.3)", v) : rl::iwrite_widened(-1, "(f8.3)", v);
}

namespace {
// VRE and VCE of the summary lines: -100 or less shows as -99.999.
float floored(float v) { return v <= -100.0f ? -99.999f : v; }
} // namespace

// Writes a whole model-statistics line in one record, so its field order is fixed by
// fmt_model_line.
void write_model_line(int unit, int field1, const NestLineHead &h, const NestLineStats &s,
                      float ar1) {
  rl::write_widened(unit, fmt_model_line, field1, h.lat, h.lon, h.month, h.mod, h.first, h.last,
                    h.dis, h.nsr, h.ntr, h.eig, h.ev1, h.ord, s.wrsq, s.wcvre, s.wr2, s.wrr, s.wre,
                    s.wce, ar1, s.crsq, s.cvre, s.vr2, s.vrr, s.vre, s.vce, s.rmse);
}

// VRE and VCE pass through floored. For example, a VRE of -250 is printed as -99.999, while CRSQ
// and CVRE are printed unchanged.
void write_summary_line(int unit, int num, int gpt, const NestLineHead &h, const NestLineStats &s,
                        float nyv) {
  rl::write_widened(unit, fmt_summary_line, num, gpt, h.lat, h.lon, h.month, h.mod, h.first, h.last,
                    h.dis, h.nsr, h.ntr, h.eig, h.ev1, h.ord, s.crsq, s.cvre, count_field(nyv),
                    s.vr2, s.vrr, floored(s.vre), floored(s.vce), s.rmse);
}

// Every check below uses the floored VRE and VCE. A VRE of -150 first becomes -99.999 and is then
// coded as missing because it is not above 0.
void write_statistics_line(int unit, float lat, float lon, const NestLineStats &s, float nyv,
                           float coded[6]) {
  const float crsq = s.crsq <= 0.0f ? coded_missing : s.crsq;
  const float cvre = s.cvre <= 0.0f ? coded_missing : s.cvre;
  const float vre = floored(s.vre) <= 0.0f ? coded_missing : floored(s.vre);
  const float vce = floored(s.vce) <= 0.0f ? coded_missing : floored(s.vce);
  float vrsq = s.vr2;
  if (vrsq <= 0.0f) {
    vrsq = coded_missing;
  } else if (vrsq > 0.0f) {
    const float rv = std::sqrt(vrsq);
    // The t value of a correlation over nyv - 2 degrees of freedom. For VRSQ 0.25 and nyv 20: rv
    // 0.5, and tv = 0.5 / sqrt(0.75 / 18) ≈ 2.449.
    const float tv = rv / std::sqrt((1.0f - rv * rv) / (nyv - 2.0f));
    // pv is half of probst's result, a one-tailed level. A VRSQ whose level is 0.1 or more is
    // coded as missing.
    const float pv = 0.5f * probst(2, tv, count_field(nyv) - 2, 0);
    if (pv >= 0.1f)
      vrsq = coded_missing;
  }
  // The slot order (CRSQ, CVRE, VRSQ, VRE, VCE, RMSE) is the column order of the Test summary
  // table that accept_nest fills from coded.
  coded[0] = crsq;
  coded[1] = cvre;
  coded[2] = vrsq;
  coded[3] = vre;
  coded[4] = vce;
  coded[5] = s.rmse;
  // Each text is as wide as its field unless its value needs more (coded_text).
  rl::write_widened(unit, "(F6.2,F8.2,6a)", lat, lon, coded_text(crsq, 8), coded_text(cvre, 8),
                    coded_text(vrsq, 8), coded_text(vre, 8), coded_text(vce, 8),
                    coded_text(s.rmse, 10));
}

// For example, RMSE 0.5 and leverage 0.21 give 1.64 × 0.5 × sqrt(1.21) = 0.902.
float prediction_halfwidth(float rmse, float leverage) {
  return 1.64f * rmse * std::sqrt(1.0f + leverage);
}

// The casts keep the division in floating point. For example, order 2 over 60 calibration years
// gives 2 × 3 / 60 = 0.1.
float extrapolation_limit(int order, int ncal) {
  return 2.0f * static_cast<float>(order + 1) / static_cast<float>(ncal);
}

void accept_nest(const NestContext &ctx, NestYears &nest, const NestModel &md, const float *climate,
                 NestFit &fit, NestPassState &ps, NestStores &stores) {
  const NestPass &pp = ctx.pass;
  const PointState &pt = ctx.pt;
  const int unit = units::listing;
  const int N = nest.length();
  const int F = nest.first;
  // Both periods are counted with inclusive year bounds.
  const int n = pt.cal.last - pt.cal.first + 1;
  const int nver = pt.ver.last - pt.ver.first + 1;
  const int K = fit.order;
  float *x = fit.recon.data();
  // xcal points into recon itself, so the in-place changes below also show in every later use of
  // xcal.
  const float *xcal = x + (pt.cal.first - F);
  // The climate's first value belongs to pt.first_year, so this is the offset of the first
  // calibration year.
  const float *ccal = climate + (pt.cal.first - pt.first_year);

  // Calibration regression of the climate on the reconstruction. Its one-tailed test,
  // 0.5 probst(2, t, n - 2) < 1, holds for every nest (probst never exceeds 1, an undefined
  // t gives 1), so every nest that gets here is accepted and the test is not formed.
  float r = 0.0f, a = 0.0f, b = 0.0f;
  linreg(xcal, ccal, n, r, a, b);

  // The count is incremented first, so the first accepted nest gets c = 1, matching the 1-based
  // per-nest and per-year tables.
  const int c = ++ps.accepted;
  if (pp.kboot == 1)
    nest.identity = c;
  ps.accepted_years.set(c, F, nest.last);
  ps.accepted_identity(c) = nest.identity;
  if (pp.kboot == 1)
    ps.nest_table.set(c, F, nest.last);

  // Each nest year is mapped through the fitted line a + b·x of the climate on the reconstruction.
  for (int i = 0; i < N; ++i)
    x[i] = a + b * x[i];
  float m1 = 0.0f, s1 = 0.0f, m2 = 0.0f, s2 = 0.0f;
  meansd(xcal, n, m1, s1, 0);
  meansd(ccal, n, m2, s2, 0);
  // m1 is taken after that mapping, so this shift makes the calibration mean of x equal to the
  // climate's calibration mean m2.
  for (int i = 0; i < N; ++i)
    x[i] = x[i] - m1 + m2;

  NestLineStats &s = fit.stats;
  const bool listing = pp.listing();
  if (listing) {
    rl::write(unit, "(/t11,'   FINAL RED RECONSTRUCTION CALIBRATION AND VERIFICATION STATISTICS')");
    rl::write(unit, "(/t11,'CALIB RSQ   CALIB CVRE   VERIF RSQ1   VERIF RSQ2   VERIF RE   "
                    "VERIF CE')");
  }
  VerRecord rec{};
  // The first call verifies over the calibration years themselves: slot 0 gives CRSQ, slot 6 CVRE
  // and slot 7 RMSE. rec is cleared before the second call so that no slot carries over.
  Verify(x, F, N, climate, pt.first_year, pt.cal.first, n, pt.cal.first, n, 0, rec, unit, 'n', K,
         'n');
  s.crsq = rec[0];
  s.cvre = rec[6];
  s.rmse = rec[7];
  rec = VerRecord{};
  // The second call verifies over the verification years: slots 0 to 3 give VRSQ, robust VRSQ, VRE
  // and VCE.
  Verify(x, F, N, climate, pt.first_year, pt.cal.first, n, pt.ver.first, nver, 0, rec, unit, 'n', K,
         'n');
  s.vr2 = rec[0];
  s.vrr = rec[1];
  s.vre = rec[2];
  s.vce = rec[3];
  require_finite({s.crsq, s.cvre, s.vr2, s.vrr, s.vre, s.vce, s.rmse}, nest.number,
                 "RED RECONSTRUCTION");
  if (listing)
    rl::write_widened(unit, "(t11,f7.3,f12.3,f14.3,F13.3,F12.3,F11.3)", s.crsq, s.cvre, s.vr2,
                      s.vrr, s.vre, s.vce);

  PerNestStats &pn = ps.per_nest;
  pn.crsq(c) = s.crsq;
  pn.cvre(c) = s.cvre;
  pn.rmse(c) = s.rmse;

  // Bootstrap store, by the nest's identity among the nests accepted at pass 1.
  Cube<float> &bs = stores.boot_stats;
  // Every index is checked against the cube's sizes before the 1-based write, so an unsized store
  // is left untouched.
  if (pp.boot_lines() && pp.kboot <= bs.n1() && bs.n2() >= 7 && nest.identity >= 1 &&
      nest.identity <= bs.n3()) {
    const float v[7] = {s.crsq, s.cvre, s.vr2, s.vrr, s.vre, s.vce, s.rmse};
    for (int q = 1; q <= 7; ++q)
      bs(pp.kboot, q, nest.identity) = v[q - 1];
  }

  // Scaling to the target of the pass, set by its first accepted nest.
  meansd(xcal, n, m1, s1, 0);
  // Only the first accepted nest sets the target: with scaling text "YES" it is the climate's
  // calibration mean and s.d., otherwise this nest's own. Later nests of the pass are mapped onto
  // that target.
  if (c == 1) {
    if (rl::same_text(ctx.ts.scale_text, "YES")) {
      ps.target_mean = m2;
      ps.target_sd = s2;
    } else {
      ps.target_mean = m1;
      ps.target_sd = s1;
    }
  }
  PerYearNests &py = ps.per_year;
  const float extrap = extrapolation_limit(K, n);
  for (int i = 1; i <= N; ++i) {
    // Each value is standardised over the calibration years, then mapped to the target. For
    // example, x 1.2, m1 1, s1 0.5, target s.d. 2 and mean 10 give 0.4 × 2 + 10 = 10.8.
    x[i - 1] = (x[i - 1] - m1) / s1 * ps.target_sd + ps.target_mean;
    // Rows 1..N are the years F..L. Rows past N in column c keep the missing value that start_pass
    // set.
    py.recon(i, c) = x[i - 1];
    py.crns(i, c) = static_cast<float>(md.m);
    py.cores(i, c) = md.cores(i);
    py.crsq(i, c) = s.crsq;
    py.cvre(i, c) = s.cvre;
    py.vrsq(i, c) = s.vr2;
    py.vre(i, c) = s.vre;
    py.vce(i, c) = s.vce;
    py.rmse(i, c) = s.rmse;
    py.leverage(i, c) = md.leverage(i);
    py.predint(i, c) = prediction_halfwidth(s.rmse, md.leverage(i));
    py.extrap(i, c) = extrap;
  }

  // The check runs only after the whole column is filled.
  for (int i = 1; i <= N; ++i)
    require_finite({py.recon(i, c), py.leverage(i, c), py.predint(i, c)}, nest.number,
                   "RECONSTRUCTION");
  require_finite({ps.ar[0]}, nest.number, "AR MODEL");

  // The verification-year count is stored as a float; the summary and statistics lines read it
  // back through count_field.
  pn.nyv(c) = static_cast<float>(nver);
  pn.vrsq(c) = s.vr2;
  pn.vrr(c) = s.vrr;
  pn.vre(c) = s.vre;
  pn.vce(c) = s.vce;

  // Monthly summary values of the first accepted nest of pass 1.
  if (pp.slot >= 1 && pp.slot <= 12 && c == 1 && pp.kboot == 1 && stores.monthly.rows() >= 12 &&
      stores.monthly.cols() >= 6) {
    Mat<float> &mo = stores.monthly;
    mo(pp.slot, 1) = s.crsq;
    mo(pp.slot, 2) = s.cvre > 0.0f ? s.cvre : nest_missing;
    mo(pp.slot, 3) = s.vr2 > 0.1f ? s.vr2 : nest_missing;
    mo(pp.slot, 4) = s.vre > 0.0f ? s.vre : nest_missing;
    mo(pp.slot, 5) = s.vce > 0.0f ? s.vce : nest_missing;
    mo(pp.slot, 6) = s.rmse;
  }

  NestLineHead head;
  head.lat = pt.lat;
  head.lon = pt.lon;
  head.month = pp.month_code;
  head.mod = nest.number;
  head.first = F;
  head.last = nest.last;
  head.dis = distance_field(pp.dis);
  head.nsr = pp.nsr;
  // NTR, EIG and EV1 carry the model's predictor count, component count and candidate count.
  head.ntr = md.m;
  head.eig = md.k;
  head.ev1 = md.p;
  head.ord = K;
  if (pp.kboot == 1)
    write_model_line(units::model_stats, pt.g, head, s, ps.ar[0]);
  // A bootstrap line uses the replicate number kboot - 1 as field 1, and only the nest with
  // identity 1 writes one.
  if (pp.boot_lines() && nest.identity == 1)
    write_model_line(units::boot_model, pp.kboot - 1, head, s, ps.ar[0]);

  if (pp.kboot == 1 && c == 1) {
    write_summary_line(rl::console_out, pt.k, pt.g, head, s, pn.nyv(c));
    write_summary_line(units::second_model, pt.k, pt.g, head, s, pn.nyv(c));
    float coded[6];
    write_statistics_line(units::first_nest, pt.lat, pt.lon, s, pn.nyv(c), coded);
    Cube<float> &ts = stores.test_summary;
    // The Test summary row is the process-list position pt.k. The values are written only when the
    // table is sized to hold that row, six statistics and this Test.
    if (pt.k >= 1 && pt.k <= ts.n1() && ts.n2() >= 6 && ctx.ts.number >= 1 &&
        ctx.ts.number <= ts.n3()) {
      for (int q = 1; q <= 6; ++q)
        ts(pt.k, q, ctx.ts.number) = coded[q - 1];
    }
  }
}

} // namespace vok
