// Sample moments, normality tests, mean and standard deviation, variance-ratio test.
#include "stats/moments.hpp"

#include <climits>
#include <cmath>
#include <limits>

#include "stats/probability.hpp"

namespace vok {

namespace {
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
} // namespace

// sermom: moments of a series.
// In: x(1..n), n. Out: mean, mean absolute deviation, standard deviation and variance
// (n - 1 denominator), skewness and excess kurtosis (both 0 when the variance is 0).
// Sums in double, results in single precision; the deviations are taken from the mean as
// stored (single precision), as every later use of that mean sees it. What n does not define
// is NaN: everything for n < 1, the spread, skewness and kurtosis for n = 1.
void sermom(const float *x, int n, float &mean, float &mad, float &sd, float &var, float &skew,
            float &kurt) {
  if (n < 1) {
    mean = mad = sd = var = skew = kurt = fnan;
    return;
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += x[i];
  mean = static_cast<float>(sum / n);
  const double m = mean;
  double sa = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i]) - m;
    const double dd = d * d;
    sa += std::fabs(d);
    s2 += dd;
    s3 += dd * d;
    s4 += dd * dd;
  }
  mad = static_cast<float>(sa / n);
  if (n < 2) {
    sd = var = skew = kurt = fnan;
    return;
  }
  const double v = s2 / (n - 1);
  const double s = std::sqrt(v);
  var = static_cast<float>(v);
  sd = static_cast<float>(s);
  if (v != 0.0) {
    skew = static_cast<float>(s3 / (n * s * s * s));
    kurt = static_cast<float>(s4 / (n * v * v) - 3.0);
  } else {
    skew = 0.0f;
    kurt = 0.0f;
  }
}

// normtst: tests of normality from the sample skewness and kurtosis.
// In: n, skewness b1, ordinary kurtosis b2 (excess + 3). Out: skewness z score (sign of b1),
// kurtosis z score and K2 = z1^2 + z2^2. For n < 9 returns at once, outputs unchanged.
// Method: D'Agostino's transformed skewness test, the Anscombe-Glynn kurtosis test and the
// D'Agostino-Pearson K-squared omnibus statistic, in single precision. The cube root of the
// kurtosis test is taken with the exponent 0.333 on purpose, as the program always has.
void normtst(int n, float skew, float kurt, float &zskew, float &zkurt, float &k2) {
  if (n < 9)
    return;
  const float fn = static_cast<float>(n);
  const float y = skew * std::sqrt((fn + 1.0f) * (fn + 3.0f) / (6.0f * (fn - 2.0f)));
  const float bb = 3.0f * (fn * fn + 27.0f * fn - 70.0f) * (fn + 1.0f) * (fn + 3.0f) /
                   ((fn - 2.0f) * (fn + 5.0f) * (fn + 7.0f) * (fn + 9.0f));
  const float w = std::sqrt(std::sqrt(2.0f * (bb - 1.0f)) - 1.0f);
  const float delta = 1.0f / std::sqrt(std::log(w));
  const float alpha = std::sqrt(2.0f / (w * w - 1.0f));
  const float ya = y / alpha;
  const float z1 = delta * std::log(ya + std::sqrt(ya * ya + 1.0f));

  const float e = 3.0f * (fn - 1.0f) / (fn + 1.0f);
  const float v = 24.0f * fn * (fn - 2.0f) * (fn - 3.0f) /
                  ((fn + 1.0f) * (fn + 1.0f) * (fn + 3.0f) * (fn + 5.0f));
  const float xk = (kurt - e) / std::sqrt(v);
  const float s = 6.0f * (fn * fn - 5.0f * fn + 2.0f) / ((fn + 7.0f) * (fn + 9.0f)) *
                  std::sqrt(6.0f * (fn + 3.0f) * (fn + 5.0f) / (fn * (fn - 2.0f) * (fn - 3.0f)));
  const float beta = s * s;
  const float a =
      6.0f + (8.0f / std::sqrt(beta)) * (2.0f / std::sqrt(beta) + std::sqrt(1.0f + 4.0f / beta));
  const float t = (1.0f - 2.0f / a) / (1.0f + xk * std::sqrt(2.0f / (a - 4.0f)));
  float c = std::pow(std::fabs(t), 0.333f);
  if (t < 0.0f)
    c = -c;
  const float z2 = (1.0f - 2.0f / (9.0f * a) - c) / std::sqrt(2.0f / (9.0f * a));

  zskew = z1;
  zkurt = z2;
  k2 = z1 * z1 + z2 * z2;
}

// meansd: mean and standard deviation with k fitted constants deducted besides the mean.
// In: x(1..n), n, k. Out: mean, sd = sqrt(sum of squared deviations / (n - 1 - k)).
// Sums in double, deviations from the single-precision mean. n < 1 gives a NaN mean;
// n - 1 - k <= 0 a NaN standard deviation.
void meansd(const float *x, int n, float &mean, float &sd, int k) {
  if (n < 1) {
    mean = sd = fnan;
    return;
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += x[i];
  mean = static_cast<float>(sum / n);
  const double m = mean;
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i]) - m;
    ss += d * d;
  }
  const int dof = n - 1 - k;
  sd = dof > 0 ? static_cast<float>(std::sqrt(ss / dof)) : fnan;
}

namespace {

// Sample size adjusted for the pooled kurtosis K: 2 n / (K - (n - 3)/(n - 1)), truncated
// toward zero and raised to 2 when below 2; one that is not finite becomes 2 and one beyond
// the integer range the largest integer.
int adjusted_size(int n, float k) {
  if (n < 2)
    return 2;
  const float v =
      2.0f * static_cast<float>(n) / (k - static_cast<float>(n - 3) / static_cast<float>(n - 1));
  if (!std::isfinite(v) || v < 2.0f)
    return 2;
  if (v >= 2147483648.0f)
    return INT_MAX;
  return static_cast<int>(v);
}

} // namespace

// vartest: test of equal variances of two samples, degrees of freedom adjusted for kurtosis.
// In: x1(1..na), na, x2(1..nb), nb. Out: the two means and variances (sermom), the pooled
// kurtosis K = m4 / D^2 (fourth moment and variance pooled over na + nb), the variance ratio
// var1/var2 capped at 999, its upper-tail F probability with na' - 1 and nb' - 1 degrees of
// freedom, and na, nb replaced by the adjusted sizes na', nb' (see adjusted_size). The
// subtraction of 1 from sizes that already stand for degrees of freedom is intended.
// A zero pooled variance gives K = NaN (sizes 2); both variances 0 give a NaN ratio
// (probability 1).
void vartest(const float *x1, int &na, const float *x2, int &nb, float &mean1, float &mean2,
             float &var1, float &var2, float &kurt, float &ratio, float &prob) {
  float mad, sd, skew, k;
  sermom(x1, na, mean1, mad, sd, var1, skew, k);
  sermom(x2, nb, mean2, mad, sd, var2, skew, k);
  double s4 = 0.0;
  for (int i = 0; i < na; ++i) {
    const double d = static_cast<double>(x1[i]) - mean1;
    s4 += (d * d) * (d * d);
  }
  for (int i = 0; i < nb; ++i) {
    const double d = static_cast<double>(x2[i]) - mean2;
    s4 += (d * d) * (d * d);
  }
  const double ntot = static_cast<double>(na) + static_cast<double>(nb);
  const double m4 = s4 / ntot;
  const double dpool =
      ((na - 1) * static_cast<double>(var1) + (nb - 1) * static_cast<double>(var2)) / ntot;
  kurt = dpool > 0.0 ? static_cast<float>(m4 / (dpool * dpool)) : fnan;

  const int na2 = adjusted_size(na, kurt);
  const int nb2 = adjusted_size(nb, kurt);

  if (var2 == 0.0f)
    ratio = var1 > 0.0f ? 999.0f : fnan;
  else
    ratio = var1 / var2;
  if (ratio > 999.0f)
    ratio = 999.0f;
  prob = probst(4, ratio, na2 - 1, nb2 - 1);
  na = na2;
  nb = nb2;
}

} // namespace vok
