// Nest verification: step table, backtracking, rewhitening and reddening.
#include "driver/nest_verification.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "driver/abandoned_point.hpp"
#include "driver/nest_calibration.hpp"
#include "stats/autoregression.hpp"
#include "stats/verify.hpp"

namespace vok {

namespace {

// The model head and row formats are shared by the rewhitening lines and the reddening lines, so
// both blocks list the nest number, first and last prewhitening years, order and up to ten
// coefficients in the same columns.
constexpr const char *fmt_model_head =
    "(/3x,'MODEL  IFYPW  ILYPW  ORDER  AR COEFFICIENTS (1 -> P)')";
constexpr const char *fmt_model_row = "(4x,i3,I8,I7,i5,2x,10f7.3)";

// Order held in slot 11 of an AR model record, truncated toward zero (0 when not a number
// or outside 0..10).
int record_order(const float *record) {
  const float v = record[10];
  // Written as a negated range test so that a NaN fails it and gives 0; for example 2.7 gives
  // order 2, while 11.0 or -1.0 gives 0.
  if (!(v >= 0.0f && v < 11.0f))
    return 0;
  return static_cast<int>(v);
}

} // namespace

int backtrack_order(const float *v, int K) {
  int best = 0;
  float best_v = -999.9f;
  for (int k = 1; k <= K; ++k) {
    // Strict > keeps the earliest of equal values, and a NaN compares false so it never wins; for
    // v = {0.3, 0.5, 0.5} best goes 1, then 2, and the tie at step 3 is not taken.
    if (v[k - 1] > best_v) {
      best_v = v[k - 1];
      best = k;
    }
  }
  return best;
}

void redden(float *w, int n, const float *phi, int p, float *scratch1, float *scratch2) {
  float *q = scratch1; // reversed series, then the forward copy extended by p backcasts
  // q is w reversed, so the first arredd call reddens backward in time, starting from the zero
  // values in s.
  for (int i = 1; i <= n; ++i)
    q[i - 1] = w[n - i];
  // s holds ten start values, so p must not exceed 10; record_order keeps the orders taken from AR
  // records within 0..10.
  float s[10] = {0.0f};
  arredd(q, scratch2, phi, p, n, s);
  // Forward order again, shifted right by p; the p backcasts go in front.
  std::reverse(q, q + n);
  bkcast(q, n, p, phi, p);
  // The p backcasts become the start values of the forward pass, so the forward reddening does not
  // start from zeros.
  for (int i = 0; i < p; ++i)
    s[i] = q[i];
  arredd(w, scratch2, phi, p, n, s);
}

bool verify_nest(const NestContext &ctx, const NestYears &nest, const NestModel &md,
                 const Vec<float> &predictand, const float *climate_ar, NestFit &fit,
                 NestPassState &ps) {
  const NestPass &pp = ctx.pass;
  const PointState &pt = ctx.pt;
  const int unit = units::listing;
  const int N = nest.length();
  const int F = nest.first;
  const int L = nest.last;
  // Inclusive year counts: a calibration period of 1951..1989 gives ncal = 39.
  const int ncal = pt.cal.last - pt.cal.first + 1;
  const int nver = pt.ver.last - pt.ver.first + 1;
  const bool listing = pp.listing();
  const bool backtrack = rl::same_text(ctx.rs.backtrack, "YES");
  const float *pred = predictand.data();

  if (listing) {
    rl::write(unit, "(/T30,'VERIFICATION PERIOD:',2I5)", pt.ver.first, pt.ver.last);
    rl::write(unit, "(/20X,'            PEARSON    ROBUST')");
    rl::write(unit, "(20X,'STEP  VAR     RSQ       RSQ       RE        CE')");
    rl::write(unit, "(20X,'----  ---    -----     -----     -----     -----')");
  }

  // Reconstruction of each step, verified; the running sum adds the steps in entry order.
  const int K = md.order;
  fit.step.assign(N, 0.0f);
  std::vector<float> v(static_cast<std::size_t>(K));
  for (int k = 1; k <= K; ++k) {
    const int c = md.entry(k);
    const float r = md.ccorr(c);
    const float *sc = md.scores.col(c);
    // fit.step is never reset inside the loop, so at step k it holds the sum of entries 1..k, and
    // Verify scores that cumulative model.
    for (int i = 1; i <= N; ++i)
      fit.step(i) += r * sc[i - 1];
    VerRecord rec{};
    rec[0] = static_cast<float>(k);
    rec[1] = static_cast<float>(c);
    Verify(fit.step.data(), F, N, pred, pt.first_year, pt.cal.first, ncal, pt.ver.first, nver, 0,
           rec, unit, listing ? 'y' : 'n', k, 'n');
    // After Verify, rec[0] is read as the step's signed verification r squared, replacing the step
    // number preset in it; these values feed backtrack_order.
    v[static_cast<std::size_t>(k - 1)] = rec[0];
  }
  fit.order = K;
  if (backtrack) {
    fit.order = backtrack_order(v.data(), K);
    if (pp.kboot == 1)
      rl::write(unit,
                "(/2x,'BEST VERIFIED, MOST PARSIMONIOUS, RSQ MODEL ',"
                "'WILL BE USED FOR RECONSTRUCTION ORDER: ',I2)",
                fit.order);
    if (fit.order == 0) {
      // No step has a defined signed r squared: nothing to reconstruct from.
      drop_nest(ctx, nest, md, fit.stats, ps);
      return false;
    }
  }
  // The reconstruction of the order in effect, summed as in the step loop.
  fit.recon.assign(N, 0.0f);
  // Rebuilt from zero rather than copied from fit.step, because fit.step holds all K steps while
  // backtracking may have chosen a smaller order.
  for (int k = 1; k <= fit.order; ++k) {
    const int c = md.entry(k);
    const float r = md.ccorr(c);
    const float *sc = md.scores.col(c);
    for (int i = 1; i <= N; ++i)
      fit.recon(i) += r * sc[i - 1];
  }

  // Sixteen spare values cover redden's need for n + p values with p at most 10; fit.segment and
  // fit.scratch later serve as its two scratch arrays.
  const std::size_t scratch_n = static_cast<std::size_t>(N) + 16;
  fit.scratch.assign(static_cast<int>(scratch_n));
  fit.segment.assign(static_cast<int>(scratch_n));
  fit.w1.assign(static_cast<int>(scratch_n));
  fit.w2.assign(static_cast<int>(scratch_n));
  fit.w3.assign(16);

  const int ifypw = pt.prewhitening.first;
  const int ilypw = pt.prewhitening.last;
  if (ctx.ts.predictor_ar == 1) {
    if (pp.kboot == 1) {
      rl::write(unit, "(/3x,'==> AUTOREGRESSIVELY REWHITEN TREE-RING RECONSTRUCTION: ',2i5)", F, L);
      rl::write(unit, fmt_model_head);
    }
    const int option = record_order(climate_ar);
    // prewht rewhitens fit.recon in place, taking its option from the climate record's order, and
    // leaves the fitted model in ps.ar, which the pass-1 lines below read back.
    prewht(fit.recon.data(), fit.segment.data(), fit.w1.data(), fit.w2.data(), fit.w3.data(), F,
           ifypw, L, ilypw, option, ps.ar.data(), N, 0, 0.0f);
    if (pp.kboot == 1) {
      const int pn = record_order(ps.ar.data());
      if (pn >= 1)
        rl::write(unit, fmt_model_row, nest.number, ifypw, ilypw, pn,
                  std::span<const float>(ps.ar.data(), static_cast<std::size_t>(pn)));
      else
        rl::write(unit, "(4x,i3,i8,i7,i5)", nest.number, ifypw, ilypw, pn);
    }
  } else if (ctx.ts.predictand_ar != 1) {
    // No AR modelling in this Test: AR1 of the lines shows 0 rather than an older model.
    ps.ar.fill(0.0f);
  }

  NestLineStats &s = fit.stats;
  const int order = fit.order;
  if (listing) {
    rl::write(unit,
              "(/t11,'  FINAL WHITE RECONSTRUCTION CALIBRATION AND VERIFICATION STATISTICS')");
    rl::write(unit, "(/t11,'CALIB RSQ   CALIB CVRE   VERIF RSQ1   VERIF RSQ2   VERIF RE   "
                    "VERIF CE')");
  }
  VerRecord rec{};
  // Passing the calibration period as the verification period yields the calibration statistics;
  // rec[0] and rec[6] supply wrsq and wcvre.
  Verify(fit.recon.data(), F, N, pred, pt.first_year, pt.cal.first, ncal, pt.cal.first, ncal, 0,
         rec, unit, 'n', order, 'n');
  s.wrsq = rec[0];
  s.wcvre = rec[6];
  // rec is cleared so that the verification-period call cannot leave values from the calibration
  // call in its slots.
  rec = VerRecord{};
  Verify(fit.recon.data(), F, N, pred, pt.first_year, pt.cal.first, ncal, pt.ver.first, nver, 0,
         rec, unit, 'n', order, 'n');
  s.wr2 = rec[0];
  s.wrr = rec[1];
  s.wre = rec[2];
  s.wce = rec[3];
  require_finite({s.wrsq, s.wcvre, s.wr2, s.wrr, s.wre, s.wce}, nest.number,
                 "WHITE RECONSTRUCTION");
  if (listing)
    rl::write_widened(unit, "(t11,f7.3,f12.3,f14.3,F13.3,F12.3,F11.3)", s.wrsq, s.wcvre, s.wr2,
                      s.wrr, s.wre, s.wce);

  // Reddening runs only after the white statistics are taken, so those statistics describe the
  // whitened series.
  if (ctx.ts.predictand_ar == 1) {
    const int p = record_order(climate_ar);
    // Only the first p slots of ps.ar are overwritten with the climate coefficients; slots beyond
    // p keep whatever was there before.
    for (int i = 0; i < p; ++i)
      ps.ar[static_cast<std::size_t>(i)] = climate_ar[i];
    if (listing) {
      rl::write(unit, "(/3x,'==> AUTOREGRESSIVELY REDDEN TREE-RING RECONSTRUCTION: ',2i5)", F, L);
      rl::write(unit, fmt_model_head);
      rl::write(unit, fmt_model_row, nest.number, ifypw, ilypw, p,
                std::span<const float>(climate_ar, static_cast<std::size_t>(p)));
    }
    redden(fit.recon.data(), N, climate_ar, p, fit.segment.data(), fit.scratch.data());
  }
  return true;
}

} // namespace vok
