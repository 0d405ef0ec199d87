// Autoregressive models: Burg fit, prewhitening, backcasting, reddening, acf/pacf.
#include "stats/autoregression.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/moments.hpp"

namespace vok {

namespace {
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

// Mean of x(1..n), summed in double and stored in single precision.
float mean_of(const float *x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    s += x[i];
  return static_cast<float>(s / n);
}
} // namespace

// arburg: Burg's method (forward/backward prediction errors in w1/w2, the coefficients of
// the last completed order in w3), with Levinson updates of the lower coefficients.
// Fixed order (option >= 1): order m - 1. AICc choice (option <= 0): stops at the first
// strict rise of AICc(k) = n ln P(k) + 2(k+1) + 2(k+1)(k+2)/(n-k-2) and keeps the order
// before it, unless that order's AICc exceeds the order-0 value n ln P(0) + 2 (order 0,
// fraction 0). Without a rise in m steps the order is m - 1 with its own coefficients and
// fraction (w3 is not advanced at the last step, so it still holds order m - 1).
// Needs n >= m + 3; an AICc with n - k - 2 = 0 and the reflection coefficient and fraction
// of a constant series are NaN.
void arburg(float *x, int n, int m, int &order, float &fraction, float *phi, int option, float *w1,
            float *w2, float *w3) {
  assert(m >= 1);
  auto X = [x](int i) -> float & { return x[i - 1]; };
  auto PHI = [phi](int i) -> float & { return phi[i - 1]; };
  auto W1 = [w1](int i) -> float & { return w1[i - 1]; };
  auto W2 = [w2](int i) -> float & { return w2[i - 1]; };
  auto W3 = [w3](int i) -> float & { return w3[i - 1]; };

  const float xbar = mean_of(x, n);
  double ss = 0.0;
  for (int i = 1; i <= n; ++i) {
    X(i) -= xbar;
    ss += static_cast<double>(X(i)) * X(i);
  }
  const float p0 = static_cast<float>(ss / n); // population variance
  float p = p0;                                // P(k), the order-k prediction-error variance
  float p_prev = p0;                           // P(k - 1)
  const float aic0 = static_cast<float>(n) * std::log(p0) + 2.0f;
  auto explained = [p0](float pk) { return p0 != 0.0f ? 1.0f - pk / p0 : fnan; };

  for (int i = 1; i <= n - 1; ++i) {
    W1(i) = X(i);
    W2(i) = X(i + 1);
  }

  float aicc_prev = 0.0f;
  bool chosen = false;
  for (int k = 1; k <= m; ++k) {
    double num = 0.0, den = 0.0;
    for (int j = 1; j <= n - k; ++j) {
      num += static_cast<double>(W1(j)) * W2(j);
      den += static_cast<double>(W1(j)) * W1(j) + static_cast<double>(W2(j)) * W2(j);
    }
    const float rk = den != 0.0 ? static_cast<float>(2.0 * num / den) : fnan;
    PHI(k) = rk;
    p_prev = p;
    p = p * (1.0f - rk * rk);
    const int dof = n - k - 2;
    const float aicc = dof != 0 ? static_cast<float>(n) * std::log(p) + 2.0f * (k + 1) +
                                      static_cast<float>(2 * (k + 1) * (k + 2)) / dof
                                : fnan;
    if (k > 1)
      for (int j = 1; j <= k - 1; ++j)
        PHI(j) = W3(j) - rk * W3(k - j);

    if (option >= 1 && k == m)
      break;
    if (option <= 0 && k > 1 && aicc > aicc_prev) {
      order = k - 1;
      for (int j = 1; j <= k - 1; ++j)
        PHI(j) = W3(j);
      fraction = explained(p_prev);
      if (aicc_prev > aic0) {
        order = 0;
        fraction = 0.0f;
      }
      chosen = true;
      break;
    }
    if (k == m)
      break;
    for (int j = 1; j <= k; ++j)
      W3(j) = PHI(j);
    for (int j = 1; j <= n - k - 1; ++j) {
      W1(j) = W1(j) - W3(k) * W2(j);
      W2(j) = W2(j + 1) - W3(k) * W1(j + 1);
    }
    aicc_prev = aicc;
  }

  if (!chosen) {
    order = m - 1;
    for (int j = 1; j <= m - 1; ++j)
      PHI(j) = W3(j);
    fraction = explained(p_prev);
  }

  for (int i = 1; i <= n; ++i)
    X(i) += xbar;
}

// prewht: AR prewhitening of a series over a fitting period that runs from the later of the
// fit's and the series' first year to the series' last year. Order >= 1: x becomes the AR
// residuals (arresd) of its deviations from the segment mean; order 0: x is unchanged before
// the re-centring. Finally x is centred on its mean over the fitting years. Record slots:
// 1..p coefficients, 11 order, 12 segment mean, 13 fraction x segment variance (p >= 1) or
// the segment variance (p = 0). Needs a fixed order of at most 10 (the record has ten
// coefficient slots) and a fit start not after the last year.
void prewht(float *x, float *segment, float *w1, float *w2, float *w3, int first_year,
            int fit_first, int last_year, int /*fit_last*/, int option, float *record, int limit,
            int /*unused*/, float print_switch) {
  assert(option <= 10);
  const int f = std::max(fit_first, first_year);
  const int n_all = last_year - first_year + 1;
  const int offset = f - first_year;
  const int n_fit = last_year - f + 1;
  assert(n_fit >= 1);
  const int m = option >= 1 ? option + 1 : 10;

  for (int i = 1; i <= n_fit; ++i)
    segment[i - 1] = x[offset + i - 1];

  if (print_switch != 0.0f) {
    // The free-form record as list-directed output writes seven integers.
    rl::write(rl::console_out, "(7i12)", first_year, f, last_year, last_year, n_all, n_fit, offset);
    rl::write(rl::console_out, "(i5,10f8.3)", first_year,
              std::span<const float>(x, static_cast<std::size_t>(std::min(10, n_all))));
    rl::write(rl::console_out, "(i5,10f8.3)", f,
              std::span<const float>(segment, static_cast<std::size_t>(std::min(10, n_fit))));
  }

  float sbar, mad, sd, var, skew, kurt;
  sermom(segment, n_fit, sbar, mad, sd, var, skew, kurt);

  int p = 0;
  float fraction = 0.0f;
  arburg(segment, n_fit, m, p, fraction, record, option, w1, w2, w3);

  if (p >= 1) {
    for (int i = 0; i < n_all; ++i)
      x[i] -= sbar;
    arresd(x, segment, n_all, p, record, limit);
    record[12] = fraction * var;
  } else {
    record[12] = var;
  }

  const float mu = mean_of(x + offset, n_fit);
  for (int i = 0; i < n_all; ++i)
    x[i] -= mu;

  record[10] = static_cast<float>(p);
  record[11] = sbar;
}

// arresd: residuals e(i) = y(p+i) - sum phi(j) y(p+i-j) of the demeaned series y whose first
// p values are backcasts (bkcast).
void arresd(float *x, float *y, int n, int p, const float *phi, int /*limit*/) {
  const float xbar = mean_of(x, n);
  for (int i = 0; i < n; ++i) {
    x[i] -= xbar;
    y[i] = x[i];
  }
  bkcast(y, n, p, phi, p);
  auto Y = [y](int i) { return static_cast<double>(y[i - 1]); };
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= p; ++j)
      s += static_cast<double>(phi[j - 1]) * Y(p + i - j);
    x[i - 1] = static_cast<float>(Y(p + i) - s);
  }
}

// bkcast: x(i+m) = x(i) for i = n..1, then x(i) = sum phi(j) x(i+j), i = m..1 (the AR
// recursion run backward in time with zero innovations).
void bkcast(float *x, int n, int p, const float *phi, int m) {
  if (p == 0)
    return;
  auto X = [x](int i) -> float & { return x[i - 1]; };
  for (int i = n; i >= 1; --i)
    X(i + m) = X(i);
  for (int i = m; i >= 1; --i) {
    double s = 0.0;
    for (int j = 1; j <= p; ++j)
      s += static_cast<double>(phi[j - 1]) * X(i + j);
    X(i) = static_cast<float>(s);
  }
}

// arredd: w = s(1..p), x(1..n); w(p+i) += sum phi(k) w(p+i-k), in ascending i (the
// recursive AR filter); x(i) = w(p+i).
void arredd(float *x, float *w, const float *phi, int p, int n, const float *s) {
  auto W = [w](int i) -> float & { return w[i - 1]; };
  for (int i = 1; i <= p; ++i)
    W(i) = s[i - 1];
  for (int i = 1; i <= n; ++i)
    W(p + i) = x[i - 1];
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= p; ++k)
      sum += static_cast<double>(phi[k - 1]) * W(p + i - k);
    W(p + i) = static_cast<float>(static_cast<double>(W(p + i)) + sum);
    x[i - 1] = W(p + i);
  }
}

// acfpac: acf(k) = (1/n) sum z(t) z(t+k) of the standardised series (population sd);
// pacf by the Durbin-Levinson recursion; se(k) = 2 sqrt(1 + 2 sum_{j<k} acf(j)^2) / sqrt(n)
// (Bartlett). x is restored as mean + sd * z.
void acfpac(float *x, int n, int m, float *acf, float *pacf, float *se) {
  auto X = [x](int i) -> float & { return x[i - 1]; };
  auto ACF = [acf](int i) -> float & { return acf[i - 1]; };
  auto PACF = [pacf](int i) -> float & { return pacf[i - 1]; };
  const int nl = m + 1;

  const float xbar = mean_of(x, n);
  double ss = 0.0;
  for (int i = 1; i <= n; ++i) {
    const float d = X(i) - xbar;
    ss += static_cast<double>(d) * d;
  }
  const float s = static_cast<float>(std::sqrt(ss / n));
  const double rootn = std::sqrt(static_cast<double>(n));

  if (!(s > 0.0f)) {
    // Constant series: correlations undefined; x is left as it is.
    for (int k = 1; k <= nl; ++k) {
      ACF(k) = fnan;
      PACF(k) = fnan;
      se[k - 1] = k == 1 ? static_cast<float>(2.0 / rootn) : fnan;
    }
    return;
  }

  for (int i = 1; i <= n; ++i)
    X(i) = (X(i) - xbar) / s;

  for (int k = 1; k <= nl; ++k) {
    double c = 0.0;
    for (int t = 1; t <= n - k; ++t)
      c += static_cast<double>(X(t)) * X(t + k);
    ACF(k) = static_cast<float>(c / n);
  }

  std::vector<float> a(static_cast<std::size_t>(std::max(m, 1)));
  auto A = [&a](int i) -> float & { return a[static_cast<std::size_t>(i - 1)]; };
  PACF(1) = ACF(1);
  for (int i = 1; i <= m; ++i) {
    A(i) = PACF(i);
    if (i > 1) {
      for (int j = 1; j <= i / 2; ++j) {
        const float aj = A(j), aij = A(i - j);
        A(j) = aj - PACF(i) * aij;
        A(i - j) = aij - PACF(i) * aj;
      }
    }
    double num = ACF(i + 1), den = 1.0;
    for (int j = 1; j <= i; ++j) {
      num -= static_cast<double>(A(j)) * ACF(i + 1 - j);
      den -= static_cast<double>(A(j)) * ACF(j);
    }
    PACF(i + 1) = den != 0.0 ? static_cast<float>(num / den) : fnan;
  }

  double sacf2 = 0.0;
  for (int k = 1; k <= nl; ++k) {
    se[k - 1] = static_cast<float>(2.0 * std::sqrt(1.0 + 2.0 * sacf2) / rootn);
    sacf2 += static_cast<double>(ACF(k)) * ACF(k);
  }

  for (int i = 1; i <= n; ++i)
    X(i) = xbar + s * X(i);
}

} // namespace vok
