// Verification statistics.
#include "stats/verify.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/autoregression.hpp"
#include "stats/moments.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"

namespace vok {

namespace {

constexpr int console = 6;

// A record slot carrying a step or component number, truncated toward zero; one that is not
// a number or out of range labels the line 0.
int label_number(float v) {
  if (!(std::fabs(v) < 2.0e9f))
    return 0;
  return static_cast<int>(v);
}

// One-tailed probability of a positive correlation r over n years; 1.0 when r <= 0.
float one_tailed(float r, int n) {
  if (r <= 0.0f)
    return 1.0f;
  const float t = r / std::sqrt((1.0f - r * r) / static_cast<float>(n - 2));
  return 0.5f * probst(2, t, n - 2, 0);
}

// Squared correlation carrying the sign of r.
float signed_square(float r) {
  const float s = r * r;
  return r < 0.0f ? -s : s;
}

} // namespace

// verstat: reduction of error and coefficient of efficiency.
// In: x observed and y estimated (n values), reference mean c. Out: RE = A + B + C, which
// equals 1 - sum (x - y)^2 / sum (x - c)^2, its terms A = 2P / Sdd (P the centred cross
// product of d = x - c and e = y - c), B = -See / Sdd, C = 2 n D E / Sdd, and
// CE = 1 - sum (x - y)^2 / sum (x - xbar)^2.
// Each difference is formed in single precision and summed in double; the terms and RE are
// formed in double and rounded once. CE is summed from x and y themselves where
// Sdd - n D^2 would cancel.
// Failure: none tested; Sdd = 0 gives a non-finite RE and constant x a non-finite CE.
void verstat(const float *x, const float *y, int n, float c, float &RE, float &B, float &C,
             float &A, float &CE) {
  double sd = 0.0, sdd = 0.0, se = 0.0, see = 0.0, sde = 0.0, sdiff = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i] - c);
    const double e = static_cast<double>(y[i] - c);
    sd += d;
    sdd += d * d;
    se += e;
    see += e * e;
    sde += d * e;
    sdiff += (d - e) * (d - e);
  }
  const double dn = n;
  const double D = sd / dn;
  const double E = se / dn;
  const double P = sde - dn * D * E;
  const double a = 2.0 * P / sdd;
  const double b = -see / sdd;
  const double cc = 2.0 * dn * D * E / sdd;
  A = static_cast<float>(a);
  B = static_cast<float>(b);
  C = static_cast<float>(cc);
  RE = static_cast<float>(a + b + cc);
  // The spread of x about its own mean, Sdd - n D^2, cancels when the period's mean lies far
  // from c compared with that spread (one huge calibration year moves c far from every
  // verification value), and the differences x - c and y - c, rounded to single precision,
  // then no longer hold the spread or the errors at all. Where the spread is under 2^-10 of
  // Sdd (the period's mean more than 32 of its standard deviations from c), both sums are
  // formed from x and y directly in double; otherwise the differences from c keep enough
  // bits and are used as they stand.
  double spread = sdd - dn * D * D;
  if (spread < sdd / 1024.0) {
    double sx = 0.0;
    for (int i = 0; i < n; ++i)
      sx += static_cast<double>(x[i]);
    const double xbar = sx / dn;
    spread = 0.0;
    sdiff = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = static_cast<double>(x[i]) - xbar;
      const double err = static_cast<double>(x[i]) - static_cast<double>(y[i]);
      spread += d * d;
      sdiff += err * err;
    }
  }
  CE = static_cast<float>(1.0 - sdiff / spread);
}

// cvsimple: leave-one-out cross-validation of the regression of y on x.
// In: x, y (n values), k. Out: RE of the n left-out estimates a + b x(i) (a, b from linreg
// over the other n - 1 years) against y, with the mean of y as reference (verstat); sd the
// standard deviation of x - y (meansd with k). Fewer than 3 years leave every line
// undefined and RE NaN.
void cvsimple(const float *x, const float *y, int n, float &RE, float &sd, int k) {
  if (n < 1) {
    RE = sd = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  std::vector<float> diff(un), est(un), xs(un), ys(un);
  for (int i = 0; i < n; ++i)
    diff[static_cast<std::size_t>(i)] = x[i] - y[i];
  float mean;
  meansd(diff.data(), n, mean, sd, k);

  float ybar = 0.0f;
  for (int i = 0; i < n; ++i) {
    int m = 0;
    for (int o = 0; o < n; ++o) {
      if (o == i)
        continue;
      xs[static_cast<std::size_t>(m)] = x[o];
      ys[static_cast<std::size_t>(m)] = y[o];
      ++m;
    }
    float r, a, b;
    linreg(xs.data(), ys.data(), n - 1, r, a, b);
    est[static_cast<std::size_t>(i)] = a + b * x[i];
    ybar += y[i];
  }
  ybar = ybar / static_cast<float>(n);
  float B, C, A, CE;
  verstat(y, est.data(), n, ybar, RE, B, C, A, CE);
}

// Verify: verification of a reconstruction over one period.
// In: recon and obs with their first years, the calibration years (reference of RE), the
// period, robust switch, rec slots 1-2 (labels), unit, print and debug switches, k.
// Out: rec slots 1-8 (see VerRecord); the step line when print == 'y'.
// Method: Pearson r (linreg) and robust r (robcor) of the reconstruction with the
// observations, each flagged when its one-tailed t probability is below 0.1; RE and CE from
// verstat against the calibration mean (or biweight location); slots 7 and 8 from cvsimple
// of the observations and the reconstruction. Nothing is tested: the period and the
// calibration years must lie inside the series.
void Verify(const float *recon, int recon_first, int recon_len, const float *obs, int obs_first,
            int cal_first, int cal_n, int period_first, int period_n, int robust, VerRecord &rec,
            int unit, char print, int k, char debug) {
  const int step = label_number(rec[0]);
  const int comp = label_number(rec[1]);
  std::string_view flag[4] = {" ", " ", " ", " "};

  const int off_recon = period_first - recon_first + 1;
  const int off_obs = period_first - obs_first + 1;
  // The calibration offset is taken from the earlier of the observed and period first
  // years, as the program always has; the two agree whenever the period lies in obs.
  const int off_cal = cal_first - std::min(obs_first, period_first) + 1;
  const float *xr = recon + (off_recon - 1);
  const float *xo = obs + (off_obs - 1);
  const float *xc = obs + (off_cal - 1);
  const int n = period_n;

  float c;
  if (robust != 0) {
    std::vector<float> w(xc, xc + std::max(cal_n, 0));
    float S, T1, S1;
    biwgt(w.data(), cal_n, c, S, T1, S1);
  } else {
    float mad, sd, var, skew, kurt;
    sermom(xc, cal_n, c, mad, sd, var, skew, kurt);
  }

  if (debug == 'y') {
    rl::write(console, "(/1x,'In Verify: ',8i6)", recon_first, recon_first + recon_len - 1,
              obs_first, cal_first, cal_first + cal_n - 1, period_first, period_first + n - 1);
    rl::write(console, "(12x,4i6,f10.2)", cal_first - recon_first, off_cal, off_recon, off_obs, c);
    rl::write(console, "(/1x,'Verification data: ')");
    for (int i = 0; i < n; ++i)
      rl::write(console, "(i5,2f12.3)", period_first + i, xo[i], xr[i]);
    rl::pause(" ");
  }

  float r, a, b;
  linreg(xr, xo, n, r, a, b);
  if (one_tailed(r, n) < 0.1f)
    flag[0] = "*";

  std::vector<float> u(static_cast<std::size_t>(std::max(n, 0))), v(u.size());
  float rr, s;
  robcor(xr, xo, u.data(), v.data(), n, rr, a, b, s);
  if (one_tailed(rr, n) < 0.1f)
    flag[1] = "*";

  float cvre, sd;
  cvsimple(xo, xr, n, cvre, sd, k);

  float RE, B, C, A, CE;
  verstat(xo, xr, n, c, RE, B, C, A, CE);
  if (RE > 0.0f)
    flag[2] = "*";
  if (CE > 0.0f)
    flag[3] = "*";

  rec[0] = signed_square(r);
  rec[1] = rr < -1.0f ? rr : signed_square(rr);
  rec[2] = RE;
  rec[3] = CE;
  rec[4] = 0.0f;
  rec[5] = 0.0f;
  rec[6] = cvre;
  rec[7] = sd;

  if (print == 'y')
    rl::write_widened(unit, "(18x,2i5,1x,6(f9.3,a))", step, comp, rec[0], flag[0], rec[1], flag[1],
                      RE, flag[2], CE, flag[3]);
}

// pwdiag: prewhitening diagnostic.
// In: x (x_len values from x_first; replaced), y (from y_first), calibration and
// verification periods, AR order option, print level, unit.
// Method: the statistics (Pearson and robust r squared over both periods, RE and CE of x
// against y over the verification years with the calibration mean of y as reference) of x,
// of its AR residuals (arburg over the calibration years with option + 1 steps, arresd over
// the whole of x) and of those residuals rescaled by the regression of y on them over the
// calibration years. Lines only when level > 0.
void pwdiag(float *x, int x_first, int x_len, const float *y, int y_first, int cal_first, int cal_n,
            int ver_first, int ver_n, int option, int level, int unit) {
  const int cx = cal_first - x_first;
  const int cy = cal_first - y_first;
  const int vx = ver_first - x_first;
  const int vy = ver_first - y_first;
  std::vector<float> W(x + cx, x + cx + cal_n);

  auto correlograms = [&](float *s, int n) {
    float acf[11], pac[11], se[11];
    acfpac(s, n, 10, acf, pac, se);
    rl::write(unit, "(/1x,'acf: ',10f7.3)", std::span<const float>(acf, 10));
    rl::write(unit, "(1x,'pac: ',10f7.3)", std::span<const float>(pac, 10));
    rl::write(unit, "(1x,'sea: ',10f7.3)", std::span<const float>(se, 10));
  };
  if (level > 0) {
    correlograms(W.data(), cal_n);
    correlograms(x, x_len);
  }

  float c, sdy;
  meansd(y + cy, cal_n, c, sdy, 0);
  const int nmax = std::max({cal_n, ver_n, 1});
  std::vector<float> u(static_cast<std::size_t>(nmax)), v(u.size());
  float a = 0.0f, b = 0.0f; // regression of y on x over the calibration years
  auto statistics = [&](std::string_view fmt) {
    float rcp, rcr, rvp, rvr, aa, bb, s, RE, B, C, A, CE;
    linreg(x + cx, y + cy, cal_n, rcp, a, b);
    robcor(x + cx, y + cy, u.data(), v.data(), cal_n, rcr, aa, bb, s);
    linreg(x + vx, y + vy, ver_n, rvp, aa, bb);
    robcor(x + vx, y + vy, u.data(), v.data(), ver_n, rvr, aa, bb, s);
    verstat(y + vy, x + vx, ver_n, c, RE, B, C, A, CE);
    if (level > 0)
      rl::write(unit, fmt, rcp * rcp, rcr * rcr, rvp * rvp, rvr * rvr, RE, CE);
  };
  statistics("(/1x,'before prewhitening1: rsq = ',t30,6f7.3/)");

  // arburg needs at least one step; an option below 0 is taken as 0.
  const int steps = std::max(option + 1, 1);
  int order = 0;
  float fraction;
  const auto nphi = static_cast<std::size_t>(std::max(steps, 10) + 1);
  std::vector<float> phi(nphi, 0.0f), w1(static_cast<std::size_t>(std::max(cal_n, 1))),
      w2(w1.size()), w3(nphi);
  arburg(W.data(), cal_n, steps, order, fraction, phi.data(), option, w1.data(), w2.data(),
         w3.data());
  if (level > 0) {
    if (order > 0)
      rl::write(unit, "(4x,'IP: ',i6,2x,10f7.3)", order,
                std::span<const float>(phi.data(), static_cast<std::size_t>(order)));
    else
      rl::write(unit, "(4x,'IP: ',i6)", order);
  }

  std::vector<float> scratch(static_cast<std::size_t>(x_len + order));
  arresd(x, scratch.data(), x_len, order, phi.data(), x_len);
  std::copy(x + cx, x + cx + cal_n, W.begin());
  if (level > 0) {
    correlograms(W.data(), cal_n);
    correlograms(x, x_len);
  }
  statistics("(/1x,'after prewhitening1: rsq = ',t30,6f7.3/)");

  for (int i = 0; i < x_len; ++i)
    x[i] = a + b * x[i];
  statistics("(1x,'after prewhitening2: rsq = ',t30,6f7.3/)");
}

} // namespace vok
