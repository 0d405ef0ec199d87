// Stepwise component regression, model order and its cross-validation.
#include "stats/stepwise.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/moments.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"
#include "stats/verify.hpp"

namespace vok {

// ordsel: stepwise entry of components and choice of the model order.
// In/out: see stepwise.hpp. Each step adds the squared correlation of its component to the
// explained fraction CUM (the scores are uncorrelated over the calibration years, so earlier
// coefficients do not change) and prints STEP, VAR, PCVAR, CORR, TSTAT, RSQ, CUM,
// ARSQ = 1 - (1 - CUM)(n - 1)/(n - j - 1), ERE = ARSQ - (j/(n + 1))(1 - ARSQ), CVRE (cvpcr),
// AIC = n ln(1 - CUM) + 2(j + 1) and BIC = n ln(1 - CUM) + (j + 1) ln n with '*' flags:
// |t| >= 1, F probability below 0.05, new maxima of ARSQ, ERE and CVRE (from 0), new minima
// of AIC and BIC (from 0). Only the t, AIC and BIC flags take part in the choice. When no
// step qualifies, all p are kept and the AIC flag of the last step is set.
// Weights: w(q) = sum r_c V(q,c) / sqrt(lambda_c), errors e(q) = sum se V(q,c)^2 /
// sqrt(lambda_c) over the selected components, se = sqrt((1 - CUM)/(n - order - 1)); a
// component whose eigenvalue is not positive (its scores are 0) adds nothing.
// All single precision with real divisions; a step with j = n - 1 gives infinite or
// undefined ARSQ, ERE and F, which set no flag.
// Returns false when a value of the step table up to the chosen order, a weight or an error
// is not a finite number (a correlation of magnitude 1 has an infinite t, a cumulative
// fraction of 1 an infinite AIC); the table is printed all the same, the caller decides.
bool ordsel(const Vec<float> &corr, const Mat<float> &V, const Vec<float> &lambda,
            const Vec<int> &entry, Vec<float> &w, Vec<float> &e, int p, int k, int m, int n,
            int &order, float &cum, const Mat<float> &Xc, const float *yc, int unit, char print,
            int rule) {
  order = 0;
  cum = 0.0f;
  float max_arsq = 0.0f, max_ere = 0.0f, max_cvre = 0.0f;
  float min_aic = 0.0f, min_bic = 0.0f;
  float sum_lambda = 0.0f;
  int first_not_finite = 0; // the first step with a value that is not a number
  for (int i = 1; i <= k; ++i)
    sum_lambda += lambda(i);
  const float fn = static_cast<float>(n);

  for (int j = 1; j <= p; ++j) {
    std::string_view flag[7] = {" ", " ", " ", " ", " ", " ", " "};
    const int c = entry(j);
    const float r = corr(c);
    const float fj = static_cast<float>(j);
    const float dfe = static_cast<float>(n - j - 1);

    const float t = r / std::sqrt((1.0f - r * r) / static_cast<float>(n - 2));
    if (std::fabs(t) >= 1.0f) {
      flag[0] = "*";
      if (rule == 1)
        order = j;
    }

    const float rsq = r * r;
    cum += rsq;
    const float F = (cum / fj) / ((1.0f - cum) / dfe);
    if (probst(4, F, j, n - j - 1) < 0.05f)
      flag[1] = "*";

    const float arsq = 1.0f - (1.0f - cum) * static_cast<float>(n - 1) / dfe;
    if (arsq > max_arsq) {
      max_arsq = arsq;
      flag[2] = "*";
    }
    const float ere = arsq - (fj / static_cast<float>(n + 1)) * (1.0f - arsq);
    if (ere > max_ere) {
      max_ere = ere;
      flag[3] = "*";
    }

    float cvre;
    cvpcr(Xc, yc, j, n, cvre, 1);
    if (cvre > max_cvre) {
      max_cvre = cvre;
      flag[4] = "*";
    }

    const float lnres = std::log(1.0f - cum);
    const float aic = fn * lnres + 2.0f * static_cast<float>(j + 1);
    if (aic < min_aic) {
      min_aic = aic;
      flag[5] = "*";
      if (rule == 2)
        order = j;
    }
    const float bic = fn * lnres + static_cast<float>(j + 1) * std::log(fn);
    if (bic < min_bic) {
      min_bic = bic;
      flag[6] = "*";
      if (rule == 3)
        order = j;
    }

    // No step met the rule: keep every candidate (the AIC column carries the mark).
    if (j == p && order == 0) {
      order = p;
      flag[5] = "*";
    }

    const float pcvar = 100.0f * lambda(c) / sum_lambda;
    for (float v : {pcvar, r, t, rsq, cum, arsq, ere, cvre, aic, bic})
      if (!std::isfinite(v) && first_not_finite == 0)
        first_not_finite = j;
    // A large TSTAT or a very negative CVRE gets a field widened for it alone.
    if (print == 'y')
      rl::write_widened(unit,
                        "(i4,i5,f9.1,f8.3,f8.2,a,f7.3,f7.3,a,f7.3,a,f7.3,a,f7.3,a,f8.2,a,f8.2,a)",
                        j, c, pcvar, r, t, flag[0], rsq, cum, flag[1], arsq, flag[2], ere, flag[3],
                        cvre, flag[4], aic, flag[5], bic, flag[6]);
  }

  if (print == 'y')
    rl::write(unit,
              "(/2X,'SELECTED REGRESSION MODEL ORDER: ',I2,5X,"
              "'PERCENT VARIANCE EXPLAINED: ',F5.1,' PERCENT')",
              order, 100.0f * cum);

  // Steps beyond the order chosen only inform the table (a step with j = n - 1 has no
  // degrees of freedom left); those of the model must be numbers.
  bool finite = first_not_finite == 0 || first_not_finite > order;
  const float se = std::sqrt((1.0f - cum) / static_cast<float>(n - order - 1));
  if (order < 1 || m < 1)
    return finite;
  for (int q = 1; q <= m; ++q) {
    float wq = 0.0f, eq = 0.0f;
    for (int d = 1; d <= order; ++d) {
      const int c = entry(d);
      if (!(lambda(c) > 0.0f))
        continue; // a component without positive variance has scores of 0: no weight
      const float root = std::sqrt(lambda(c));
      const float v = V(q, c);
      wq += corr(c) * v / root;
      eq += se * (v * v) / root;
    }
    w(q) = wq;
    e(q) = eq;
    finite = finite && std::isfinite(wq) && std::isfinite(eq);
  }
  return finite;
}

// cvpcr: leave-one-out cross-validation of the regression on orthogonal predictors.
// In: X (rows 1..n, columns 1..j), y (n values), j, n, k. Out: RE.
// Method: for each year o, the other n - 1 rows of each column and of y are standardised
// (meansd with k) and correlated (linreg); the estimate for o is the sum over the columns of
// X(o, column), not re-standardised, times that correlation. RE (verstat) compares the n
// estimates with y against the mean of y. Single precision. The scratch is sized by n and
// j, so no row or column limit applies.
void cvpcr(const Mat<float> &X, const float *y, int j, int n, float &RE, int k) {
  if (n < 1) {
    RE = std::nanf("");
    return;
  }
  const int m = n - 1;
  Mat<float> S(m > 0 ? m : 1, j > 0 ? j : 1, 0.0f);
  std::vector<float> ys(static_cast<std::size_t>(m > 0 ? m : 1)), est(static_cast<std::size_t>(n));
  float ybar = 0.0f;
  for (int o = 1; o <= n; ++o) {
    ybar += y[o - 1];
    for (int col = 1; col <= j; ++col) {
      int row = 0;
      for (int i = 1; i <= n; ++i)
        if (i != o)
          S(++row, col) = X(i, col);
    }
    int row = 0;
    for (int i = 1; i <= n; ++i)
      if (i != o)
        ys[static_cast<std::size_t>(row++)] = y[i - 1];

    float mean, sd;
    for (int col = 1; col <= j; ++col) {
      meansd(S.col(col), m, mean, sd, k);
      for (int i = 1; i <= m; ++i)
        S(i, col) = (S(i, col) - mean) / sd;
    }
    meansd(ys.data(), m, mean, sd, k);
    for (int i = 0; i < m; ++i)
      ys[static_cast<std::size_t>(i)] = (ys[static_cast<std::size_t>(i)] - mean) / sd;

    float estimate = 0.0f;
    for (int col = 1; col <= j; ++col) {
      float r, a, b;
      linreg(S.col(col), ys.data(), m, r, a, b);
      estimate += X(o, col) * r;
    }
    est[static_cast<std::size_t>(o - 1)] = estimate;
  }
  ybar = ybar / static_cast<float>(n);
  float B, C, A, CE;
  verstat(y, est.data(), n, ybar, RE, B, C, A, CE);
}

} // namespace vok
