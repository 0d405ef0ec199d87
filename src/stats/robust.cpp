// Pearson, robust and rank correlations, ranks, biweight location and scale.
#include "stats/robust.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "stats/probability.hpp"

namespace vok {

namespace {

constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

// One biweight estimate about centre c with the fixed median absolute deviation mad of
// x(1..n): location c + A/B from the points within 6 MAD, scale
// (n / sqrt(n - 1)) sqrt(P) / |Q| from the points within 9 MAD. The MAD is not scaled to a
// normal-consistent value on purpose: the cut-offs 6 and 9 are meant in raw MAD units.
void biweight_step(const float *x, int n, float c, float mad, float &loc, float &scale) {
  float sa = 0.0f, sb = 0.0f, sp = 0.0f, sq = 0.0f;
  const float c6 = 6.0f * mad;
  const float c9 = 9.0f * mad;
  for (int i = 0; i < n; ++i) {
    const float d = x[i] - c;
    const float u = d / c6;
    const float w = d / c9;
    if (std::fabs(u) < 1.0f) {
      const float uu = 1.0f - u * u;
      const float uu2 = uu * uu;
      sa += d * uu2;
      sb += uu2;
    }
    if (std::fabs(w) < 1.0f) {
      const float ww = 1.0f - w * w;
      const float ww2 = ww * ww;
      sp += d * d * (ww2 * ww2);
      sq += ww * (1.0f - 5.0f * (w * w));
    }
  }
  loc = sb != 0.0f ? c + sa / sb : fnan;
  const float fn = static_cast<float>(n);
  scale = sq != 0.0f ? fn / std::sqrt(fn - 1.0f) * std::sqrt(sp) / std::fabs(sq) : fnan;
}

// Spearman's rank sums of x(1..n) and y(1..n) without the heap sorts, where they give the
// same numbers: no NaN, and no two equal values of y. The heap sorts order y descending and
// carry the ranks of x (midranks, equal within a tie of x, so the order inside such a tie does
// not matter); with y free of ties that order is unique. d sums the squared rank differences
// in that order, tx the tie terms of x from its largest value down, as rankti does. Returns
// false (nothing computed) when the heap sorts must decide.
bool rank_sums_direct(const float *x, const float *y, int n, float &d, float &tx) {
  thread_local std::vector<int> iy, ix;
  thread_local std::vector<float> rx;
  const std::size_t un = static_cast<std::size_t>(n > 0 ? n : 0);
  if (iy.size() < un) {
    iy.resize(un);
    ix.resize(un);
    rx.resize(un);
  }
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i]) || std::isnan(y[i]))
      return false;
  if (n < 1)
    return false;
  // The order of y (screening's predictand, the same for every column) is kept from the
  // last call and reused while y is the same bit for bit.
  thread_local std::vector<float> last_y;
  thread_local bool last_ties = true;
  if (last_y.size() != un || std::memcmp(last_y.data(), y, un * sizeof(float)) != 0) {
    last_y.assign(y, y + un);
    for (int i = 0; i < n; ++i)
      iy[i] = i;
    std::sort(iy.begin(), iy.begin() + n, [y](int a, int b) { return y[a] > y[b]; });
    last_ties = false;
    for (int j = 1; j < n; ++j)
      if (y[iy[j]] == y[iy[j - 1]])
        last_ties = true;
  }
  if (last_ties)
    return false;
  for (int i = 0; i < n; ++i)
    ix[i] = i;
  std::sort(ix.begin(), ix.begin() + n, [x](int a, int b) { return x[a] > x[b]; });
  tx = 0.0f;
  int j = 1;
  while (j <= n) {
    int k = j + 1;
    while (k <= n && x[ix[k - 1]] == x[ix[j - 1]])
      ++k;
    if (k == j + 1) {
      rx[ix[j - 1]] = static_cast<float>(j);
    } else {
      const float mid = static_cast<float>(j + k - 1) / 2.0f;
      for (int i = j; i < k; ++i)
        rx[ix[i - 1]] = mid;
      const float tt = static_cast<float>(k - j);
      tx += tt * tt * tt - tt;
    }
    j = k;
  }
  d = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float e = rx[iy[i]] - static_cast<float>(i + 1);
    d += e * e;
  }
  return true;
}

// sqrt(a b) of two positive sums of squares. Where the product is not a finite normal number
// (sums of squares of a field in large or small units), the factors are first scaled by
// powers of two and the root scaled back, which is exact: the result is the one the product
// would give in a float with an unbounded exponent, so it does not depend on the units.
float root_of_product(float a, float b) {
  const float p = a * b;
  if (std::isnormal(p))
    return std::sqrt(p);
  int ea = 0, eb = 0;
  std::frexp(a, &ea);
  std::frexp(b, &eb);
  const int odd = (ea + eb) & 1; // moved into a's factor, so that the root's exponent is whole
  const float q = std::ldexp(a, odd - ea) * std::ldexp(b, -eb);
  return std::ldexp(std::sqrt(q), (ea + eb - odd) / 2);
}

} // namespace

// linreg: Pearson correlation and least-squares line of y on x.
// In: x(1..n), y(1..n), n. Out: r = Sxy / sqrt(Syy Sxx), slope b = r sy / sx, intercept
// a = ybar - b xbar. Single precision throughout; sqrt(Syy Sxx) is formed so that the product
// cannot overflow or underflow (root_of_product), so r does not depend on the units of x and
// y. A zero sum of squares of x or y (a series without spread, or n < 2) leaves the line
// undefined: r = a = b = NaN.
void linreg(const float *x, const float *y, int n, float &r, float &a, float &b) {
  if (n < 2) {
    r = a = b = fnan;
    return;
  }
  float sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const float fn = static_cast<float>(n);
  const float xbar = sx / fn;
  const float ybar = sy / fn;
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float dx = x[i] - xbar;
    const float dy = y[i] - ybar;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  if (sxx == 0.0f || syy == 0.0f) {
    r = a = b = fnan;
    return;
  }
  const float sdx = std::sqrt(sxx / (fn - 1.0f));
  const float sdy = std::sqrt(syy / (fn - 1.0f));
  r = sxy / root_of_product(syy, sxx);
  b = r * sdy / sdx;
  a = ybar - b * xbar;
}

// robcor: robust correlation and line of y on x.
// In: x(1..n), y(1..n), n; work u(n), v(n). Out: r = (S+^2 - S-^2) / (S+^2 + S-^2) with S+
// and S- the biweight scales of x/Sx + y/Sy and x/Sx - y/Sy (Sx, Sy the biweight scales of x
// and y), slope b = r Sy / Sx, intercept a = Ty - b Tx (biweight locations), and the residual
// standard error s with n - 2 degrees of freedom (NaN for n <= 2).
// Failure: Sx = 0 or Sy = 0 returns -9.99 in all four results; S+ = S- = 0 gives r = NaN.
// Method: Gnanadesikan-Kettenring robust correlation with Tukey's biweight (biwgt).
void robcor(const float *x, const float *y, float *u, float *v, int n, float &r, float &a, float &b,
            float &s) {
  // Screening correlates every column with one predictand: its biweight estimates are kept
  // from the last call and reused while y is the same bit for bit.
  thread_local std::vector<float> last_y;
  thread_local float last_ty = 0.0f, last_sy = 0.0f;
  r = a = b = s = -9.99f;
  for (int i = 0; i < n; ++i)
    u[i] = x[i];
  float tx, sx, ty, sy, t1, s1;
  biwgt(u, n, tx, sx, t1, s1);
  const std::size_t un = static_cast<std::size_t>(n > 0 ? n : 0);
  const bool same_y = n > 0 && last_y.size() == un && last_sy != 0.0f && sx != 0.0f &&
                      std::memcmp(last_y.data(), y, un * sizeof(float)) == 0;
  if (same_y) {
    ty = last_ty;
    sy = last_sy;
  } else {
    for (int i = 0; i < n; ++i)
      v[i] = y[i];
    biwgt(v, n, ty, sy, t1, s1);
    last_y.assign(y, y + un);
    last_ty = ty;
    last_sy = sy;
  }
  if (sx == 0.0f || sy == 0.0f)
    return;
  for (int i = 0; i < n; ++i) {
    u[i] = x[i] / sx + y[i] / sy;
    v[i] = x[i] / sx - y[i] / sy;
  }
  float tp, sp, tm, sm;
  biwgt(u, n, tp, sp, t1, s1);
  biwgt(v, n, tm, sm, t1, s1);
  const float sp2 = sp * sp;
  const float sm2 = sm * sm;
  const float den = sp2 + sm2;
  r = den != 0.0f ? (sp2 - sm2) / den : fnan;
  b = r * sy / sx;
  a = ty - b * tx;
  float ss = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float e = y[i] - (b * x[i] + a);
    ss += e * e;
  }
  s = n > 2 ? std::sqrt(ss / static_cast<float>(n - 2)) : fnan;
}

// rankcor: Spearman rank correlation with tie correction.
// In: x(1..n), y(1..n), n; work wx(n), wy(n). Out: rs = (1 - (6/N)(D + (Tx + Ty)/12)) /
// sqrt((1 - Tx/N)(1 - Ty/N)) with N = n^3 - n, D the sum of squared rank differences and
// Tx, Ty the tie sums of rankti; t = rs sqrt((n - 2) / ((1 - rs)(1 + rs))); p the two-tailed
// t probability with n - 2 degrees of freedom (probst kind 2). Single precision.
// Edge cases: |rs| = 1 (perfect agreement) gives an infinite t and p = 0; n <= 2 gives
// t = NaN and p = 1; a series whose values are all equal (or n < 2) leaves rs undefined:
// rs = t = NaN, p = 1.
void rankcor(const float *x, const float *y, int n, float *wx, float *wy, float &rs, float &t,
             float &p) {
  float tx = 0.0f, ty = 0.0f, d = 0.0f;
  if (!rank_sums_direct(x, y, n, d, tx)) {
    tx = 0.0f;
    for (int i = 0; i < n; ++i) {
      wx[i] = x[i];
      wy[i] = y[i];
    }
    hpsrt2(n, wx, wy);
    rankti(n, wx, tx);
    hpsrt2(n, wy, wx);
    rankti(n, wy, ty);
    d = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float e = wx[i] - wy[i];
      d += e * e;
    }
  }
  const float fn = static_cast<float>(n);
  const float nn = fn * fn * fn - fn;
  const float fac = nn > 0.0f ? (1.0f - tx / nn) * (1.0f - ty / nn) : 0.0f;
  if (!(fac > 0.0f)) {
    rs = t = fnan;
    p = probst(2, t, n - 2, 0);
    return;
  }
  rs = (1.0f - (6.0f / nn) * (d + (tx + ty) / 12.0f)) / std::sqrt(fac);
  const float q = (1.0f - rs) * (1.0f + rs);
  if (n <= 2)
    t = fnan;
  else if (!(q > 0.0f))
    t = std::copysign(std::numeric_limits<float>::infinity(), rs);
  else
    t = rs * std::sqrt((fn - 2.0f) / q);
  p = probst(2, t, n - 2, 0);
}

// rankti: ranks of sorted values.
// In: n; in/out: w(1..n), sorted in either direction on entry, ranks on return: position j,
// or the midrank (j + k - 1)/2 for a run of equal values at positions j..k-1 (exact
// equality). Out: s = sum over tie runs of t^3 - t, t the run length.
void rankti(int n, float *w, float &s) {
  s = 0.0f;
  int j = 1;
  while (j <= n) {
    int k = j + 1;
    while (k <= n && w[k - 1] == w[j - 1])
      ++k;
    if (k == j + 1) {
      w[j - 1] = static_cast<float>(j);
    } else {
      const float mid = static_cast<float>(j + k - 1) / 2.0f;
      for (int i = j; i < k; ++i)
        w[i - 1] = mid;
      const float tt = static_cast<float>(k - j);
      s += tt * tt * tt - tt;
    }
    j = k;
  }
}

// rankpear: Pearson correlation of ranks.
// In: x(1..n), y(1..n), n. Out: r, a, b of linreg on the ranks of x and y (midranks for
// ties). The ranks are built in the routine's own storage (one per thread).
void rankpear(const float *x, const float *y, int n, float &r, float &a, float &b) {
  thread_local std::vector<float> rx, ry;
  const std::size_t un = static_cast<std::size_t>(n > 0 ? n : 0);
  if (rx.size() < un) {
    rx.resize(un);
    ry.resize(un);
  }
  for (int i = 0; i < n; ++i) {
    rx[i] = x[i];
    ry[i] = y[i];
  }
  float s = 0.0f;
  hpsrt2(n, rx.data(), ry.data());
  rankti(n, rx.data(), s);
  hpsrt2(n, ry.data(), rx.data());
  rankti(n, ry.data(), s);
  linreg(rx.data(), ry.data(), n, r, a, b);
}

// biwgt: iterated biweight location and scale.
// In/out: x(1..n) (sorted ascending on return); in: n. Out: location T and scale S after ten
// refinements, T1 and S1 of the first estimate. The estimates start from the median M and the
// median absolute deviation MAD (unscaled), which stays fixed; each refinement recentres on
// the previous location (see biweight_step).
// When MAD = 0 (more than half the values equal): T = T1 = M, S = S1 = 0. The test is
// exact rather than against a small figure, so that it does not depend on the units of x;
// for data written with a few decimals a MAD that is not 0 is at least a fraction of the
// last decimal.
// n < 1 gives NaN.
// Method: Tukey's biweight (Mosteller and Tukey 1977), cut-offs 6 MAD (location) and
// 9 MAD (scale).
void biwgt(float *x, int n, float &T, float &S, float &T1, float &S1) {
  if (n < 1) {
    T = S = T1 = S1 = fnan;
    return;
  }
  float m, mad;
  medn(x, n, m);
  medabs(x, n, m, mad);
  if (mad <= 0.0f) {
    T = T1 = m;
    S = S1 = mad;
    return;
  }
  float loc, scale;
  biweight_step(x, n, m, mad, loc, scale);
  T1 = loc;
  S1 = scale;
  for (int it = 1; it <= 10; ++it)
    biweight_step(x, n, loc, mad, loc, scale);
  T = loc;
  S = scale;
}

// biwmad: biweight location and scale with a convergence rule (library variant).
// In/out: x(1..n) (sorted ascending), passes (set to the number of location passes); in:
// work d(n), tuning constant c, n. Out: T, S, se = S / sqrt(n), eff = variance / S^2, and
// message (80 characters, blank when all went well). Nothing is written to any unit.
//   n < 1: T = -999, "FATAL ERROR: N IS ZERO OR NEGATIVE".
//   n = 1: S = eff = -999, "WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED".
//   MAD <= 0: T = median, "fatal error: mad .le. 0".
//   n < 6: T = median, S = 1.5 MAD, se; eff not set.
// Otherwise the location is iterated from the median until it moves by at most 0.001
// (the last move is not applied) or after 1000 passes; then the scale from the points within
// 9 MAD: S = sqrt(n P / (Q (Q - 1))).
void biwmad(float *x, float *d, float c, int n, float &T, float &S, float &se, float &eff,
            int &passes, std::string &message) {
  auto say = [&message](std::string_view text) {
    message.assign(text);
    message.resize(80, ' ');
  };
  passes = 0;
  say("");
  if (n < 1) {
    T = -999.0f;
    say("FATAL ERROR: N IS ZERO OR NEGATIVE");
    return;
  }
  if (n == 1) {
    say("WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED");
    S = -999.0f;
    eff = -999.0f;
    return;
  }
  hpsort(n, x);
  const float fn = static_cast<float>(n);
  float sum = 0.0f;
  for (int i = 0; i < n; ++i)
    sum += x[i];
  const float mean = sum / fn;
  float ss = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float e = x[i] - mean;
    ss += e * e;
  }
  const float var = ss / (fn - 1.0f);
  const int lo = (n + 1) / 2;
  const int hi = n - (n + 1) / 2 + 1;
  T = (x[lo - 1] + x[hi - 1]) / 2.0f;
  for (int i = 0; i < n; ++i)
    d[i] = std::fabs(x[i] - T);
  hpsort(n, d);
  const float mad = (d[lo - 1] + d[hi - 1]) / 2.0f;
  if (mad <= 0.0f) {
    say("fatal error: mad .le. 0");
    return;
  }
  if (n < 6) {
    S = 1.5f * mad;
    se = S / std::sqrt(fn);
    return;
  }
  const float cm = c * mad;
  for (;;) {
    ++passes;
    float num = 0.0f, den = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float u = (x[i] - T) / cm;
      if (std::fabs(u) < 1.0f) {
        const float uu = 1.0f - u * u;
        num += u * (uu * uu);
        den += uu * (1.0f - 5.0f * (u * u));
      }
    }
    const float tnew = T + cm * num / den;
    if (std::fabs(tnew - T) <= 0.001f || passes >= 1000)
      break;
    T = tnew;
  }
  const float c9 = 9.0f * mad;
  float sp = 0.0f, sq = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float e = x[i] - T;
    const float w = e / c9;
    if (std::fabs(w) < 1.0f) {
      const float ww = 1.0f - w * w;
      const float ww2 = ww * ww;
      sp += e * e * (ww2 * ww2);
      sq += ww * (1.0f - 5.0f * (w * w));
    }
  }
  S = std::sqrt(fn * sp / (sq * (sq - 1.0f)));
  se = S / std::sqrt(fn);
  eff = var / (S * S);
}

} // namespace vok
