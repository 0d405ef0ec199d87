// Cubic smoothing spline (50% response at a period) and spline variance stabilisation.
#include "stats/splines.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

// Mean and standard deviation (divisor count - 1) of the values v(i) with keep(i), summed in
// double and stored in single precision. A single value gives a NaN deviation.
template <class Keep>
void mean_sd(const float *v, int n, Keep keep, int &count, float &mean, float &sd) {
  double s = 0.0;
  count = 0;
  for (int i = 0; i < n; ++i)
    if (keep(i)) {
      s += v[i];
      ++count;
    }
  mean = count > 0 ? static_cast<float>(s / count) : fnan;
  double ss = 0.0;
  for (int i = 0; i < n; ++i)
    if (keep(i)) {
      const float d = v[i] - mean;
      ss += static_cast<double>(d) * d;
    }
  sd = count > 1 ? static_cast<float>(std::sqrt(ss / (count - 1))) : fnan;
}
} // namespace

// SPLINE: the cubic smoothing spline of equally spaced data with penalty parameter
// p = 6 (cos w - 1)^2 / (cos w + 2), w = 2 pi / period, whose response is 50% at the period
// (Reinsch's formulation as used for tree-ring standardisation, Cook and Peters 1981).
// The second differences s of the smoothing correction solve the symmetric five-band system
// (Q'Q + p T) s = Q'y of order n - 2 (rows 1, -4 + p/3, 6 + 4p/3 left of and on the
// diagonal), factorised by band Cholesky in double precision; smooth = y - Q s.
// The work storage is sized to the series.
void SPLINE(int n, const float *series, float *smooth, int period, int capacity) {
  if (n < 4) {
    smooth[0] = spline_too_short;
    return;
  }
  if (capacity < n) {
    rl::write(rl::console_out, "(/t5,'*** SERIES TOO LONG FOR SPLINE SUBROUTINE ***'/"
                               "t5,' *** ENLARGE MXY PARAMETER IN SUBROUTINE ***'/)");
    throw RunEnd(EndKind::numerical, "SPLINE: series longer than the capacity");
  }

  const int m = n - 2;
  // A zero period has no frequency: its penalty is undefined and the system fails below.
  const double w = period != 0 ? 2.0 * 3.14159265358979323846 / period
                               : std::numeric_limits<double>::quiet_NaN();
  const double cw = std::cos(w);
  const double p = 6.0 * (cw - 1.0) * (cw - 1.0) / (cw + 2.0);
  const double a_far = 1.0;                          // two places left of the diagonal
  const double a_near = -4.0 + p * 0.33333333333333; // one place left
  const double a_diag = 6.0 + p * 1.33333333333333;  // diagonal
  const double tol = 16.0 * m;

  // Rows of the factor L (two sub-diagonals and the diagonal) and the right-hand side.
  std::vector<double> work(static_cast<std::size_t>(4 * m));
  double *l_far = work.data();
  double *l_near = l_far + m;
  double *l_diag = l_near + m;
  double *z = l_diag + m; // right-hand side, then the solutions of L z = r and L' s = z
  auto Y = [series](int i) { return static_cast<double>(series[i - 1]); };

  for (int i = 1; i <= m; ++i)
    z[i - 1] = Y(i) - 2.0 * Y(i + 1) + Y(i + 2);

  for (int i = 1; i <= m; ++i) {
    const double f = i >= 3 ? a_far / l_diag[i - 3] : 0.0;
    const double e = i >= 2 ? (a_near - f * (i >= 3 ? l_near[i - 2] : 0.0)) / l_diag[i - 2] : 0.0;
    const double y = a_diag - f * f - e * e;
    if (!(a_diag + y / tol > a_diag)) {
      smooth[0] = spline_not_pd;
      rl::write(rl::console_out, "('>> SBR SPLINE: MATRIX NOT POSITIVE DEFINITE')");
      return;
    }
    l_far[i - 1] = f;
    l_near[i - 1] = e;
    l_diag[i - 1] = std::sqrt(y);
  }

  for (int i = 1; i <= m; ++i) {
    double v = z[i - 1];
    if (i >= 3)
      v -= l_far[i - 1] * z[i - 3];
    if (i >= 2)
      v -= l_near[i - 1] * z[i - 2];
    z[i - 1] = v / l_diag[i - 1];
  }
  for (int i = m; i >= 1; --i) {
    double v = z[i - 1];
    if (i + 1 <= m)
      v -= l_near[i] * z[i];
    if (i + 2 <= m)
      v -= l_far[i + 1] * z[i + 1];
    z[i - 1] = v / l_diag[i - 1];
  }

  auto S = [z, m](int k) { return k >= 1 && k <= m ? z[k - 1] : 0.0; };
  for (int i = 1; i <= n; ++i) {
    // The correction is rounded to single precision before it is subtracted.
    const float c = static_cast<float>(S(i - 2) - 2.0 * S(i - 1) + S(i));
    smooth[i - 1] = series[i - 1] - c;
  }
}

// stabsp: deviations d from the target mean are replaced by sign(d) |d| / spline(|d|)(t)
// and then rescaled to the target mean and standard deviation. Works on a copy, so that a
// failure (a spline value that is not positive, including a failed spline) leaves the
// series unchanged.
void stabsp(float *series, float *smooth, const int *counts, int n, int period, int capacity,
            int &status) {
  status = 0;
  int c_all = 0, c_rep = 0;
  float mean_all, sd_all, mean_rep, sd_rep;
  mean_sd(
      series, n, [](int) { return true; }, c_all, mean_all, sd_all);
  mean_sd(
      series, n, [counts](int i) { return counts[i] > 3; }, c_rep, mean_rep, sd_rep);
  const bool use_rep = c_rep > n / 3;
  const float tmean = use_rep ? mean_rep : mean_all;
  const float tsd = use_rep ? sd_rep : sd_all;

  std::vector<float> v(static_cast<std::size_t>(n));
  std::vector<char> positive(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float d = series[i] - tmean;
    positive[i] = d >= 0.0f; // a deviation of exactly 0 counts as positive
    v[i] = std::fabs(d);
  }

  SPLINE(n, v.data(), smooth, period, capacity);

  for (int i = 0; i < n; ++i) {
    if (!(smooth[i] > 0.0f)) {
      status = i + 1;
      return;
    }
    const float r = v[i] / smooth[i];
    v[i] = positive[i] ? r : -r;
  }

  int cnt = 0;
  float mean, sd;
  mean_sd(
      v.data(), n, [](int) { return true; }, cnt, mean, sd);
  for (int i = 0; i < n; ++i) {
    const float zi = sd != 0.0f ? (v[i] - mean) / sd : fnan;
    series[i] = tmean + tsd * zi;
  }
}

} // namespace vok
