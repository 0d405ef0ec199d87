// Tail probabilities, percent points and distribution functions.
#include "stats/probability.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "datafiles/record_layer.hpp"

namespace vok {

namespace {

// Upper normal tail Q(z) for z >= 0 (Abramowitz and Stegun 26.2.17), single precision.
// A z that is not a number lies beyond the bound, as an infinite one does: Q = 0.
float upper_normal_tail(float z) {
  const float e = -(z * z) / 2.0f;
  if (!(e >= -124.0f))
    return 0.0f;
  const float phi = 0.3989423f * std::exp(e);
  const float t = 1.0f / (1.0f + 0.2316419f * z);
  return phi * t *
         (0.3193815f + t * (-0.3565638f + t * (1.781478f + t * (-1.821256f + t * 1.330274f))));
}

} // namespace

// probst: upper-tail probability of an F, t, chi-square or normal statistic.
// In: kind (2 t, 3 normal, 4 F, other chi-square), statistic x, degrees of freedom nu1, nu2
// (nu2 read by kind 4 only). Returns a probability in [0, 1]; never fails: a zero or NaN
// statistic or degrees of freedom of 0 or below give 1.0, an infinite statistic gives 0.
// Method: Paulson's cube-root normal approximation to F (with the small-nu2 correction
// z (1 + 0.08 z^4 / nu2^3)), the t and chi-square cases taken as F, and the normal tail of
// Abramowitz and Stegun 26.2.17. All in single precision, as are the exponents 1/3 and 2/3.
// For F < 1 the reciprocal is used with the degrees of freedom exchanged and p = 1 - Q.
// z keeps its sign: near F = 1 the approximation's z is negative and its upper tail is
// 1 - Q(|z|), so p stays monotone in F (a reflected z would give the wrong tail there).
float probst(int kind, float x, int nu1, int nu2) {
  if (std::isnan(x))
    return 1.0f;
  float v1 = static_cast<float>(nu1);
  float v2 = static_cast<float>(nu2);
  float z = 0.0f;
  bool inverted = false;
  if (kind == 3) {
    z = std::fabs(x);
  } else {
    float f;
    if (kind == 2) {
      f = x * x;
      v2 = v1;
      v1 = 1.0f;
    } else if (kind == 4) {
      f = x;
    } else {
      f = x / v1;
      v2 = 1.0e10f;
    }
    if (!(v1 > 0.0f && v2 > 0.0f) || f == 0.0f)
      return 1.0f;
    if (std::isinf(f) && f > 0.0f)
      return 0.0f;
    float fp = f;
    if (f < 1.0f) {
      fp = 1.0f / f;
      std::swap(v1, v2);
      inverted = true;
    }
    const float a = 2.0f / (9.0f * v1);
    const float b = 2.0f / (9.0f * v2);
    const float third = 1.0f / 3.0f;
    const float two_thirds = 2.0f / 3.0f;
    z = ((1.0f - b) * std::pow(fp, third) - 1.0f + a) /
        std::sqrt(std::fabs(b * std::pow(fp, two_thirds) + a));
    if (v2 <= 3.0f) {
      const float z2 = z * z;
      z = z * (1.0f + 0.08f * (z2 * z2) / (v2 * v2 * v2));
    }
  }
  float p = z < 0.0f ? 1.0f - upper_normal_tail(-z) : upper_normal_tail(z);
  if (kind == 3)
    p = 2.0f * p;
  if (inverted)
    p = 1.0f - p;
  return p;
}

// NORPPF: normal percent point z with Phi(z) = p.
// In: p; out: z. p outside (0, 1) (or not a number) writes two records to unit 6 and leaves
// z unchanged; the run goes on.
// Method: Odeh and Evans, algorithm AS 70, single precision.
void NORPPF(float p, float &z) {
  constexpr int unit = 6;
  if (!(p > 0.0f && p < 1.0f)) {
    rl::write(unit,
              "(' ***** FATAL ERROR--THE FIRST INPUT ARGUMENT TO THE',"
              "'NORPPF SUBROUTINE IS OUTSIDE THE ALLOWABLE (0,1) INTERVAL *****'/"
              "' ***** THE VALUE OF THE ARGUMENT IS ',E15.8,' *****')",
              p);
    return;
  }
  if (p == 0.5f) {
    z = 0.0f;
    return;
  }
  constexpr float p0 = -0.3222324f, p1 = -1.0f, p2 = -0.3422421f, p3 = -0.02042312f,
                  p4 = -4.536422e-5f;
  constexpr float q0 = 0.09934846f, q1 = 0.5885816f, q2 = 0.5311035f, q3 = 0.1035378f,
                  q4 = 0.003856070f;
  const float q = p < 0.5f ? p : 1.0f - p;
  const float t = std::sqrt(-2.0f * std::log(q));
  const float num = (((p4 * t + p3) * t + p2) * t + p1) * t + p0;
  const float den = (((q4 * t + q3) * t + q2) * t + q1) * t + q0;
  z = t + num / den;
  if (p < 0.5f)
    z = -z;
}

// TPPF: Student t percent point t with P(T <= t) = p for nu degrees of freedom.
// In: p, nu; out: t. p outside (0, 1) (or not a number) writes two records to unit 6 and
// leaves t unchanged; nu <= 0 writes one record and sets t = 0.
// Method (double precision): exact forms for nu = 1 and 2; otherwise the normal percent
// point with the expansion of Abramowitz and Stegun 26.7.5, refined for nu = 3..6 by five
// Newton steps on theta = atan(t / sqrt(nu)) (the fifth update itself is not used).
void TPPF(float p, int nu, float &t) {
  constexpr int unit = 6;
  if (!(p > 0.0f && p < 1.0f)) {
    rl::write(unit,
              "(' ***** FATAL ERROR--THE FIRST INPUT ARGUMENT TO THE ',"
              "'TPPF SUBROUTINE IS OUTSIDE THE ALLOWABLE (0,1) INTERVAL *****'/"
              "' ***** THE VALUE OF THE ARGUMENT IS ',E15.8,' *****')",
              p);
    return;
  }
  constexpr double pi = std::numbers::pi;
  const double dp = p;
  if (nu == 1) {
    t = static_cast<float>(-std::cos(pi * dp) / std::sin(pi * dp));
    return;
  }
  if (nu == 2) {
    t = static_cast<float>((std::sqrt(2.0) / 2.0) * (2.0 * dp - 1.0) / std::sqrt(dp * (1.0 - dp)));
    return;
  }
  if (nu <= 0) {
    rl::write(unit, "(' INTERNAL ERROR IN TPPF SUBROUTINE')");
    t = 0.0f;
    return;
  }
  float zf = 0.0f;
  NORPPF(p, zf);
  const double z = zf;
  const double z2 = z * z, z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
  const double v = nu;
  const double g1 = (z3 + z) / 4.0;
  const double g2 = (5.0 * z5 + 16.0 * z3 + 3.0 * z) / 96.0;
  const double g3 = (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / 384.0;
  const double g4 = (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) / 92160.0;
  double dt = z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
  if (nu >= 7) {
    t = static_cast<float>(dt);
    return;
  }
  const double rv = std::sqrt(v);
  double theta = std::atan(dt / rv);
  double s = 0.0, c = 0.0;
  for (int step = 1; step <= 5; ++step) {
    s = std::sin(theta);
    c = std::cos(theta);
    const double c2 = c * c;
    double g = 0.0, gp = 1.0;
    switch (nu) {
    case 3:
      g = theta + s * c - pi * (dp - 0.5);
      gp = 2.0 * c2;
      break;
    case 4:
      g = s * (1.0 + c2 / 2.0) - 2.0 * (dp - 0.5);
      gp = 1.5 * c2 * c;
      break;
    case 5:
      g = theta + s * c * (1.0 + 2.0 * c2 / 3.0) - pi * (dp - 0.5);
      gp = (8.0 / 3.0) * c2 * c2;
      break;
    default: // 6
      g = s * (1.0 + c2 / 2.0 + 3.0 * c2 * c2 / 8.0) - 2.0 * (dp - 0.5);
      gp = 1.875 * c2 * c2 * c;
      break;
    }
    theta = theta - g / gp;
  }
  t = static_cast<float>(rv * s / c);
}

// TCDF: Student t distribution function F = P(T <= x) for nu degrees of freedom.
// In: x, nu; out: F. nu < 1 writes two records to unit 6 and sets F = 0.
// Method (double precision; its constants carry ten digits): beyond a standardised bound
// (3000 for nu < 10, 150 above) F is 0 or 1; for nu >= 1000 the normal distribution with
// the three-term expansion in 1/nu; otherwise the exact finite series in cos and sin of
// atan(x / sqrt(nu)).
void TCDF(float x, int nu, float &F) {
  constexpr int unit = 6;
  if (nu < 1) {
    rl::write(unit,
              "(' ***** FATAL ERROR--THE SECOND INPUT ARGUMENT TO THE',"
              "'TCDF SUBROUTINE IS NON-POSITIVE *****'/"
              "' ***** THE VALUE OF THE ARGUMENT IS ',I8,' *****')",
              nu);
    F = 0.0f;
    return;
  }
  const double dx = x;
  const double v = nu;
  if (nu >= 3) {
    const double z = dx / std::sqrt(v / (v - 2.0));
    const double bound = nu < 10 ? 3000.0 : 150.0;
    if (z < -bound) {
      F = 0.0f;
      return;
    }
    if (z > bound) {
      F = 1.0f;
      return;
    }
  }
  if (nu >= 1000) {
    float g = 0.0f;
    gaucdf(x, g);
    const double x2 = dx * dx, x3 = x2 * dx, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2,
                 x11 = x9 * x2;
    const double phi = 0.3989422804 * std::exp(-x2 / 2.0);
    const double t1 = (x3 + dx) / (4.0 * v);
    const double t2 = (3.0 * x7 - 7.0 * x5 - 5.0 * x3 - 3.0 * dx) / (96.0 * v * v);
    const double t3 =
        (x11 - 11.0 * x9 + 14.0 * x7 + 6.0 * x5 - 3.0 * x3 - 15.0 * dx) / (384.0 * v * v * v);
    F = static_cast<float>(static_cast<double>(g) - phi * (t1 + t2 + t3));
    return;
  }
  const double c2 = v / (dx * dx + v);
  const double s = dx / std::sqrt(dx * dx + v);
  const bool odd = nu % 2 == 1;
  double term, sum;
  int k0;
  if (odd) {
    term = std::sqrt(c2);
    sum = nu == 1 ? 0.0 : term;
    k0 = 3;
  } else {
    term = 1.0;
    sum = 1.0;
    k0 = 2;
  }
  for (int k = k0; k <= nu - 2; k += 2) {
    term = term * c2 * static_cast<double>(k - 1) / static_cast<double>(k);
    sum = sum + term;
  }
  sum = s * sum;
  if (odd)
    sum = (2.0 / std::numbers::pi) * (std::atan(dx / std::sqrt(v)) + sum);
  F = static_cast<float>(0.5 + 0.5 * sum);
}

// gaucdf: normal distribution function F = Phi(x).
// In: x; out: F. Method: Abramowitz and Stegun 26.2.17, single precision.
void gaucdf(float x, float &F) {
  const float z = std::fabs(x);
  const float t = 1.0f / (1.0f + 0.2316419f * z);
  const float q =
      0.3989423f * std::exp(-(z * z) / 2.0f) * t *
      (0.31938153f + t * (-0.35656378f + t * (1.7814779f + t * (-1.8212559f + t * 1.3302745f))));
  F = x >= 0.0f ? 1.0f - q : q;
}

} // namespace vok
