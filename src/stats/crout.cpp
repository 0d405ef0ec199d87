// Hat matrix and Crout inversion.
#include "stats/crout.hpp"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

// Rounds a double to single precision as IEEE arithmetic does, overflow included (a plain
// conversion of a value beyond the float range is undefined in C++).
float narrow(double x) {
  // beyond FLT_MAX by half a unit in its last place, the value rounds to infinity
  constexpr double limit = static_cast<double>(FLT_MAX) + 0x1p103;
  if (x >= limit)
    return std::numeric_limits<float>::infinity();
  if (x <= -limit)
    return -std::numeric_limits<float>::infinity();
  if (x > FLT_MAX)
    return FLT_MAX;
  if (x < -FLT_MAX)
    return -FLT_MAX;
  return static_cast<float>(x);
}

[[noreturn]] void stop(const char *message) {
  rl::pause(message);
  throw RunEnd(EndKind::numerical, message);
}

} // namespace

// hatmat: leverage of every year of a nest. In: X(1..N, 1..k) the scores over the nest,
// calibration rows o+1..o+n. Out: lev(t) = x_t' (Xc'Xc)^-1 x_t for t = 1..N; H(1..k, 1..k)
// = (Xc'Xc)^-1; Q = X (Xc'Xc)^-1. The cross-products are summed in double and rounded once;
// Xc'Xc is inverted by crout in double; the two products after it are single precision.
// Only the diagonal of the final product is formed: each element is an independent sum, so
// the values are those of the whole N by N matrix, at k N instead of k N^2 operations and
// in N values instead of N^2.
void hatmat(const Mat<float> &X, Mat<float> &Q, Mat<float> &H, int k, int N, int n, int o,
            Vec<float> &lev) {
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) {
      double sum = 0.0;
      for (int r = o + 1; r <= o + n; ++r)
        sum += static_cast<double>(X(r, i)) * X(r, j);
      H(i, j) = static_cast<float>(sum);
    }
  double det = 0.0;
  crout(H, k, det);
  for (int t = 1; t <= N; ++t)
    for (int j = 1; j <= k; ++j) {
      float sum = 0.0f;
      for (int l = 1; l <= k; ++l)
        sum = sum + X(t, l) * H(l, j);
      Q(t, j) = sum;
    }
  for (int t = 1; t <= N; ++t) {
    float sum = 0.0f;
    for (int l = 1; l <= k; ++l)
      sum = sum + Q(t, l) * X(t, l);
    lev(t) = sum;
  }
}

// crout: inverse and determinant of A(1..k, 1..k) by Crout's LU decomposition (croutlu) and
// one substitution (lusolv) per column of the identity, in double precision. The inverse
// replaces A, rounded to single precision; det is returned in double (its single-precision
// value can overflow). An order above 500 pauses with "*** matrix dimension too large for
// crout ***" and ends the run.
void crout(Mat<float> &A, int k, double &det) {
  if (k > crout_max_order)
    stop("*** matrix dimension too large for crout ***");
  // Work storage sized to the order and kept between calls.
  static thread_local Mat<double> a, y;
  static thread_local std::vector<int> perm;
  static thread_local std::vector<double> scale;
  a.assign(k, k);
  y.assign(k, k, 0.0);
  perm.assign(static_cast<std::size_t>(k), 0);
  scale.assign(static_cast<std::size_t>(k), 0.0);
  for (int j = 1; j <= k; ++j) {
    for (int i = 1; i <= k; ++i)
      a(i, j) = A(i, j);
    y(j, j) = 1.0;
  }
  double d = 1.0;
  croutlu(a, k, perm.data(), scale.data(), d);
  for (int j = 1; j <= k; ++j)
    d = d * a(j, j);
  det = d;
  for (int c = 1; c <= k; ++c)
    lusolv(a, k, perm.data(), y.col(c));
  for (int j = 1; j <= k; ++j)
    for (int i = 1; i <= k; ++i)
      A(i, j) = narrow(y(i, j));
}

// croutlu: LU decomposition of a(1..n, 1..n) by Crout's method with implicit partial pivoting
// (each row scaled by its largest element when the pivot is chosen; a later row with an
// equal scaled value wins). Out: a holds L (unit diagonal not stored) and U, perm(j) the row
// interchanged with row j, d = +-1. A zero pivot is replaced by 1e-20 and the computation
// goes on. A row whose largest |element| is 0 or undefined pauses with "*** singular matrix
// in crout ***" and ends the run.
void croutlu(Mat<double> &a, int n, int *perm_, double *scale_, double &d) {
  constexpr double tiny = 1.0e-20;
  auto perm = [perm_](int i) -> int & { return perm_[i - 1]; };
  auto scale = [scale_](int i) -> double & { return scale_[i - 1]; };
  d = 1.0;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    bool undefined = false; // a NaN element leaves the row's largest element undefined
    for (int j = 1; j <= n; ++j) {
      const double t = std::fabs(a(i, j));
      if (std::isnan(t))
        undefined = true;
      else if (t > big)
        big = t;
    }
    if (big == 0.0 || undefined)
      stop("*** singular matrix in crout ***");
    scale(i) = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = a(i, j);
      for (int l = 1; l < i; ++l)
        sum = sum - a(i, l) * a(l, j);
      a(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      double sum = a(i, j);
      for (int l = 1; l < j; ++l)
        sum = sum - a(i, l) * a(l, j);
      a(i, j) = sum;
      const double dum = scale(i) * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      for (int l = 1; l <= n; ++l)
        std::swap(a(imax, l), a(j, l));
      d = -d;
      scale(imax) = scale(j);
    }
    perm(j) = imax;
    if (j < n) {
      if (a(j, j) == 0.0)
        a(j, j) = tiny;
      const double pivot = a(j, j);
      for (int i = j + 1; i <= n; ++i)
        a(i, j) = a(i, j) / pivot;
    }
  }
  if (a(n, n) == 0.0)
    a(n, n) = tiny;
}

// lusolv: forward substitution with the row interchanges (starting at the first non-zero
// element of the permuted right-hand side), then back substitution, in double precision.
void lusolv(const Mat<double> &a, int n, const int *perm, double *b_) {
  auto b = [b_](int i) -> double & { return b_[i - 1]; };
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = perm[i - 1];
    double sum = b(ip);
    b(ip) = b(i);
    if (ii != 0) {
      for (int l = ii; l < i; ++l)
        sum = sum - a(i, l) * b(l);
    } else if (sum != 0.0) {
      ii = i;
    }
    b(i) = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b(i);
    for (int l = i + 1; l <= n; ++l)
      sum = sum - a(i, l) * b(l);
    b(i) = sum / a(i, i);
  }
}

} // namespace vok
