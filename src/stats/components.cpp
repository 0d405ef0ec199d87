// Correlation matrix, eigen-analysis, eigenvector orientation, component scores and the
// robust correlation matrix.
#include "stats/components.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/moments.hpp"
#include "stats/robust.hpp"

namespace vok {

namespace {

// Writes the m by m matrix A in blocks of `per_block` columns: for each block a header with
// the column numbers, then one line per row with the row number and the block's values.
void print_blocks(int unit, const Mat<float> &A, int m, int per_block, const char *head_fmt,
                  const char *row_fmt) {
  std::vector<int> cols;
  std::vector<float> row;
  for (int first = 1; first <= m; first += per_block) {
    const int last = std::min(m, first + per_block - 1);
    cols.clear();
    for (int j = first; j <= last; ++j)
      cols.push_back(j);
    rl::write(unit, head_fmt, cols);
    for (int i = 1; i <= m; ++i) {
      row.clear();
      for (int j = first; j <= last; ++j)
        row.push_back(A(i, j));
      rl::write(unit, row_fmt, i, row);
    }
  }
}

bool finite(float x) { return std::isfinite(x); }

// Four single-precision lanes. Each lane is rounded exactly as the scalar operation, and
// the build forbids contracting a multiply and an add, so a loop written with these gives
// the same values as the scalar loop; it only does four independent elements at once.
typedef float f4 __attribute__((vector_size(16)));

inline f4 load4(const float *p) {
  f4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float *p, f4 v) { std::memcpy(p, &v, sizeof v); }
inline f4 splat4(float x) { return f4{x, x, x, x}; }

// y(j) = y(j) + x(j) * a, j = 0..n-1
void add_scaled(float *y, const float *x, float a, int n) {
  const f4 av = splat4(a);
  int j = 0;
  for (; j + 4 <= n; j += 4)
    store4(y + j, load4(y + j) + load4(x + j) * av);
  for (; j < n; ++j)
    y[j] = y[j] + x[j] * a;
}

// y(j) = y(j) - x(j) * a, j = 0..n-1
void sub_scaled(float *y, const float *x, float a, int n) {
  const f4 av = splat4(a);
  int j = 0;
  for (; j + 4 <= n; j += 4)
    store4(y + j, load4(y + j) - load4(x + j) * av);
  for (; j < n; ++j)
    y[j] = y[j] - x[j] * a;
}

// y(j) = (y(j) - a * x1(j)) - b * x2(j), j = 0..n-1
void sub_two_scaled(float *y, float a, const float *x1, float b, const float *x2, int n) {
  const f4 av = splat4(a), bv = splat4(b);
  int j = 0;
  for (; j + 4 <= n; j += 4)
    store4(y + j, load4(y + j) - av * load4(x1 + j) - bv * load4(x2 + j));
  for (; j < n; ++j)
    y[j] = y[j] - a * x1[j] - b * x2[j];
}

// Applies the rotations (c(i), s(i)), i = hi - 1 down to lo, to the column pairs (i, i + 1)
// of rows 0..len-1 of the columns z[lo..hi] (z[i] the start of column i): with h the
// current element of column i + 1, column i + 1 becomes s z_i + c h and column i c z_i - s h.
// The running element of the lower column stays in registers from one rotation to the next.
template <int W>
void rotate_rows(const std::vector<float *> &z, const float *c, const float *s, int lo, int hi,
                 int row) {
  f4 carry[W];
  for (int v = 0; v < W; ++v)
    carry[v] = load4(z[hi] + row + 4 * v);
  for (int i = hi - 1; i >= lo; --i) {
    const f4 ci = splat4(c[i]), si = splat4(s[i]);
    const float *zi = z[i] + row;
    float *zo = z[i + 1] + row;
    for (int v = 0; v < W; ++v) {
      const f4 x = load4(zi + 4 * v);
      store4(zo + 4 * v, si * x + ci * carry[v]);
      carry[v] = ci * x - si * carry[v];
    }
  }
  for (int v = 0; v < W; ++v)
    store4(z[lo] + row + 4 * v, carry[v]);
}

} // namespace

// corrmat: standardised (optionally weighted) calibration block and its cross-product
// matrix. In: X(1..n, 1..m) the calibration block, r(1..m) the screening correlations,
// weight (1 = weight by |r|^wgt), print switch and unit. Out: X standardised, means and
// population s.d. of the raw columns, R(j,k) = sum_i X(i,j) X(i,k) / n. No check for a
// constant column (its NaNs spread into R). Sums in double, rounded once.
void corrmat(Mat<float> &X, const float *r, int n, int m, float *means, float *sd, Mat<float> &R,
             int weight, float wgt, int print, int unit) {
  for (int j = 1; j <= m; ++j) {
    float mean = 0.0f, s = 0.0f;
    meansd(X.col(j), n, mean, s, 0);
    means[j - 1] = mean;
    // sample to population standard deviation
    sd[j - 1] = std::sqrt(s * s * static_cast<float>(n - 1) / static_cast<float>(n));
  }
  if (print == 1 || print == 3)
    rl::write(unit, "(/2x,'VAR    MEAN   SIGMA') ");

  for (int j = 1; j <= m; ++j) {
    float w = std::pow(std::fabs(r[j - 1]), wgt);
    float *x = X.col(j);
    const float mean = means[j - 1], s = sd[j - 1];
    for (int i = 0; i < n; ++i)
      x[i] = (x[i] - mean) / s;
    if (weight == 1) {
      // floor the weight, also when |r|^wgt is undefined (NaN)
      if (!(w >= 0.01f))
        w = 0.01f;
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        x[i] = x[i] * w;
        sum += x[i];
      }
      // the weighted column's own mean: a correction at rounding level
      const float wmean = static_cast<float>(sum / n);
      for (int i = 0; i < n; ++i)
        x[i] = x[i] - wmean;
    }
    if (print == 1 || print == 3)
      rl::write(unit, "(i5,2f8.3)  ", j, mean, s);
  }

  for (int j = 1; j <= m; ++j) {
    const float *xj = X.col(j);
    for (int k = j; k <= m; ++k) {
      const float *xk = X.col(k);
      double sum = 0.0;
      for (int i = 0; i < n; ++i)
        sum += static_cast<double>(xj[i]) * static_cast<double>(xk[i]);
      const float v = static_cast<float>(sum) / static_cast<float>(n);
      R(j, k) = v;
      R(k, j) = v;
    }
  }

  if (print == 2 || print == 3) {
    rl::write(unit, "(/t22,'CORRELATION MATRIX') ");
    print_blocks(unit, R, m, 20, "(/4x,20i6)  ", "(2x,i3,20f6.2)  ");
  }
}

// pcaeig: eigenvalues (descending) and oriented eigenvectors of the m by m matrix R, which
// the eigenvectors replace. work(1..m) is htdql's scratch. When htdql fails, m is 0 on
// return: nothing is oriented, the total is 0 and no rows are printed. Prints the eigenvalue table
// (print 1 or 3) with fractions of the total, and the eigenvectors (print 2 or 3).
void pcaeig(Mat<float> &R, float *eigenvalues, float *work, int &m, int print, int unit) {
  std::fill(eigenvalues, eigenvalues + std::max(m, 0), 0.0f);
  htdql(m, eigenvalues, work, R);
  eigsgn(R, m, m);

  double sum = 0.0;
  for (int i = 0; i < m; ++i)
    sum += eigenvalues[i];
  const float total = static_cast<float>(sum);

  if (print == 1 || print == 3) {
    rl::write(unit, "(/4x,'order   eigenvalue   variance   cumulative')  ");
    float cumulative = 0.0f;
    for (int i = 1; i <= m; ++i) {
      const float fraction = eigenvalues[i - 1] / total;
      cumulative += fraction;
      rl::write(unit, "(i8,f13.4,f11.4,f12.4)  ", i, eigenvalues[i - 1], fraction, cumulative);
    }
  }
  if (print == 2 || print == 3) {
    rl::write(unit, "(/t22,'COLUMN EIGENVECTORS')");
    print_blocks(unit, R, m, 20, "(/4x,20i6)  ", "(2x,i3,20f6.2)  ");
  }
}

// htdql: all eigenvalues and eigenvectors of a real symmetric matrix by Householder
// tridiagonalisation with accumulated transformations and the QL algorithm with explicit
// shifts (Wilkinson and Reinsch, Handbook for Automatic Computation II, tred2 and tql2),
// in single precision.
// In: n, Z(1..n, 1..n) symmetric (the lower triangle is read). Out: d(1..n) descending,
// Z's columns the matching eigenvectors; e(1..n) is scratch.
// Failure: an eigenvalue that needs a 31st QL iteration, a non-finite element of the matrix
// or a non-finite result writes the unit-6 line and sets n to 0.
//
// Every value is formed by the same single-precision operations in the same order as the
// published algorithm; only the order of independent operations differs for speed:
// - the active block of the reduction is kept in both triangles and the working array holds
//   the transpose of the published z, so that its matrix-vector product, rank-2 update and
//   accumulation run down contiguous columns, each sum still taken term by term in index order;
// - the rotations of a QL sweep are formed first and then applied to Z by blocks of rows, each
//   element still receiving them in the published order.
void htdql(int &n, float *d_, float *e_, Mat<float> &Z) {
  const float tol = 0x1p-100f; // 7.888609e-31: below this a row is not transformed
  const float eps = 0x1p-24f;  // 5.960464e-08, the unit roundoff of single precision
  auto d = [d_](int i) -> float & { return d_[i - 1]; };
  auto e = [e_](int i) -> float & { return e_[i - 1]; };

  auto fail = [&n]() {
    // the format as the program has always had it, 63 blanks between its two literals
    rl::write(rl::console_out, "('0>>sbr htdql: eigenvector computation terminated',"
                               "                                                               "
                               "' after 30 iterations')  ");
    n = 0;
  };
  if (n < 1)
    return;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (!finite(Z(i, j))) {
        fail();
        return;
      }

  // scratch kept between calls: the accumulation sums, then the rotations of a QL sweep
  static thread_local std::vector<float> work;
  if (work.size() < 2 * static_cast<std::size_t>(n) + 2)
    work.resize(2 * static_cast<std::size_t>(n) + 2);

  // Published z[a][b] is held at Z(b, a). Mirror the lower triangle into the upper one:
  // the matrix is then symmetric and its own transpose.
  for (int k = 2; k <= n; ++k)
    for (int j = 1; j < k; ++j)
      Z(j, k) = Z(k, j);

  // Householder reduction to tridiagonal form, rows n down to 2.
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    float *u = Z.col(i); // row i of z, left of the diagonal
    float f = u[l - 1];  // subdiagonal element
    float g = 0.0f;
    for (int k = 1; k <= i - 2; ++k)
      g = g + u[k - 1] * u[k - 1];
    float h = g + f * f;
    if (g <= tol) {
      e(i) = f;
      h = 0.0f;
    } else {
      g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e(i) = g;
      h = h - f * g;
      u[l - 1] = f - g;
      f = 0.0f;
      // element j of A u, summed over k = 1..l in order; the active block is symmetric
      for (int j = 1; j <= l; ++j)
        e(j) = 0.0f;
      for (int k = 1; k <= l; ++k)
        add_scaled(e_, Z.col(k), u[k - 1], l);
      for (int j = 1; j <= l; ++j) {
        Z(i, j) = u[j - 1] / h; // column i of z: u / h
        g = e(j);
        e(j) = g / h;
        f = f + g * Z(i, j);
      }
      const float hh = f / (h + h);
      for (int j = 1; j <= l; ++j)
        e(j) = e(j) - hh * u[j - 1];
      // reduced matrix: z[j][k] = z[j][k] - f e[k] - g z[i][k] with f = u_j, g = e_j, for
      // k <= j, and the same value written into the mirror element
      for (int k = 1; k <= l; ++k) {
        float *a = Z.col(k);
        const float uk = u[k - 1], ek = e(k);
        // rows 1..k-1: mirror of z[k][j]
        sub_two_scaled(a, uk, e_, ek, u, k - 1);
        // rows k..l: z[j][k]
        sub_two_scaled(a + (k - 1), ek, u + (k - 1), uk, e_ + (k - 1), l - k + 1);
      }
    }
    d(i) = h;
  }
  d(1) = 0.0f;
  e(1) = 0.0f;

  // Accumulation of the transformations.
  float *gsum = work.data();
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (d(i) != 0.0f) {
      const float *u = Z.col(i); // row i of z
      for (int j = 0; j < l; ++j)
        gsum[j] = 0.0f;
      for (int k = 1; k <= l; ++k) // z[k][j] for j = 1..l is column k
        add_scaled(gsum, Z.col(k), u[k - 1], l);
      for (int k = 1; k <= l; ++k) // z[k][i] = u_k / h
        sub_scaled(Z.col(k), gsum, Z(i, k), l);
    }
    d(i) = Z(i, i);
    Z(i, i) = 1.0f;
    for (int j = 1; j <= l; ++j) {
      Z(i, j) = 0.0f;
      Z(j, i) = 0.0f;
    }
  }
  // Z now holds the transpose of z: turn it round.
  for (int k = 2; k <= n; ++k)
    for (int j = 1; j < k; ++j)
      std::swap(Z(j, k), Z(k, j));

  // QL with explicit shifts on the tridiagonal matrix (d, e).
  for (int i = 2; i <= n; ++i)
    e(i - 1) = e(i);
  e(n) = 0.0f;
  float f = 0.0f, b = 0.0f;
  float *cs = work.data();                      // cosine of rotation i at cs[i]
  float *sn = work.data() + n + 1;              // sine of rotation i at sn[i]
  static thread_local std::vector<float *> col; // col[i]: start of column i of Z
  col.assign(static_cast<std::size_t>(n) + 1, nullptr);
  for (int i = 1; i <= n; ++i)
    col[static_cast<std::size_t>(i)] = Z.col(i);
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    const float hb = eps * (std::fabs(d(l)) + std::fabs(e(l)));
    if (b < hb)
      b = hb;
    int m = l;
    while (m < n && !(std::fabs(e(m)) <= b)) // e(n) = 0 ends the search
      ++m;
    if (m > l) {
      do {
        if (iter == 30) {
          fail();
          return;
        }
        ++iter;
        // shift
        float g = d(l);
        float p = (d(l + 1) - g) / (2.0f * e(l));
        float r = std::sqrt(p * p + 1.0f);
        d(l) = e(l) / (p < 0.0f ? p - r : p + r);
        float h = g - d(l);
        for (int i = l + 1; i <= n; ++i)
          d(i) = d(i) - h;
        f = f + h;
        // QL sweep
        p = d(m);
        float c = 1.0f, s = 0.0f;
        for (int i = m - 1; i >= l; --i) {
          g = c * e(i);
          h = c * p;
          if (std::fabs(p) >= std::fabs(e(i))) {
            c = e(i) / p;
            r = std::sqrt(c * c + 1.0f);
            e(i + 1) = s * p * r;
            s = c / r;
            c = 1.0f / r;
          } else {
            c = p / e(i);
            r = std::sqrt(c * c + 1.0f);
            e(i + 1) = s * e(i) * r;
            s = 1.0f / r;
            c = c / r;
          }
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          cs[i] = c;
          sn[i] = s;
        }
        // the sweep's rotations on columns (i, i + 1) of Z, i = m - 1 down to l
        int row = 0;
        for (; row + 32 <= n; row += 32)
          rotate_rows<8>(col, cs, sn, l, m, row);
        for (; row + 4 <= n; row += 4)
          rotate_rows<1>(col, cs, sn, l, m, row);
        for (; row < n; ++row) {
          float carry = col[m][row];
          for (int i = m - 1; i >= l; --i) {
            const float x = col[i][row];
            col[i + 1][row] = sn[i] * x + cs[i] * carry;
            carry = cs[i] * x - sn[i] * carry;
          }
          col[l][row] = carry;
        }
        e(l) = s * p;
        d(l) = c * p;
      } while (std::fabs(e(l)) > b);
    }
    d(l) = d(l) + f;
  }

  // An overflow inside the reduction leaves non-finite values rather than a 31st iteration.
  for (int j = 1; j <= n; ++j) {
    bool ok = finite(d(j));
    for (int i = 1; ok && i <= n; ++i)
      ok = finite(Z(i, j));
    if (!ok) {
      fail();
      return;
    }
  }

  // Descending order; a later value equal to the running largest takes its place.
  for (int i = 1; i < n; ++i) {
    int k = i;
    float p = d(i);
    for (int j = i + 1; j <= n; ++j)
      if (d(j) >= p) {
        k = j;
        p = d(j);
      }
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      std::swap_ranges(Z.col(i), Z.col(i) + n, Z.col(k));
    }
  }
}

// eigsgn: orients each column j = 1..cols of Z(1..rows, .): the squares of its non-negative
// and of its negative elements are summed separately (double, rounded to single); the
// column is negated when the negative sum is strictly larger.
void eigsgn(Mat<float> &Z, int rows, int cols) {
  for (int j = 1; j <= cols; ++j) {
    float *z = Z.col(j);
    double pos = 0.0, neg = 0.0;
    for (int i = 0; i < rows; ++i) {
      const double v = static_cast<double>(z[i]) * z[i];
      if (z[i] >= 0.0f)
        pos += v;
      else
        neg += v;
    }
    if (static_cast<float>(neg) > static_cast<float>(pos))
      for (int i = 0; i < rows; ++i)
        z[i] = -z[i];
  }
}

// pcscor: scores(g, i) = sum_l X(g, l) V(l, i), g = 1..rows, i = 1..k, l = 1..m; sums in
// double, rounded once. Each sum runs over l in order as a single chain; a block of rows is
// summed side by side (down the contiguous columns of X), which keeps every sum's order and
// lets the sums overlap. work is not needed.
void pcscor(const Mat<float> &X, Mat<float> &scores, const Mat<float> &V, float * /*work*/,
            int rows, int m, int k) {
  constexpr int block = 8;
  for (int g0 = 1; g0 <= rows; g0 += block) {
    const int nb = std::min(block, rows - g0 + 1);
    for (int i = 1; i <= k; ++i) {
      const float *v = V.col(i);
      double sum[block] = {};
      for (int l = 1; l <= m; ++l) {
        const float *x = X.col(l) + (g0 - 1);
        const double vl = v[l - 1];
        for (int r = 0; r < nb; ++r)
          sum[r] += static_cast<double>(x[r]) * vl;
      }
      for (int r = 0; r < nb; ++r)
        scores(g0 + r, i) = static_cast<float>(sum[r]);
    }
  }
}

// robcmat: robust correlation matrix of X(1..n, 1..m) from robcor on every pair of columns
// j <= k, and the iterated biweight location and scale of every column. w1, w2 are robcor's
// work arrays, w3 holds the copy of a column that biwgt reorders; w4 is not needed. A zero
// biweight scale gives robcor's missing code -9.99 in R. print > 0 writes the matrix.
void robcmat(const Mat<float> &X, float *w1, float *w2, float *w3, float * /*w4*/, int n, int m,
             float *location, float *scale, Mat<float> &R, int print, int unit) {
  for (int j = 1; j <= m; ++j)
    for (int k = j; k <= m; ++k) {
      float r = 0.0f, a = 0.0f, b = 0.0f, s = 0.0f;
      robcor(X.col(j), X.col(k), w1, w2, n, r, a, b, s);
      R(j, k) = r;
      R(k, j) = r;
    }
  if (print > 0) {
    rl::write(unit, "(/T19,'ROBUST TREE-RING CORRELATION MATRIX')");
    print_blocks(unit, R, m, 10, "(/4X,10I6)  ", "(2X,I3,10F6.2)  ");
  }
  for (int j = 1; j <= m; ++j) {
    std::copy(X.col(j), X.col(j) + n, w3);
    float t = 0.0f, s = 0.0f, t1 = 0.0f, s1 = 0.0f;
    biwgt(w3, n, t, s, t1, s1);
    location[j - 1] = t;
    scale[j - 1] = s;
  }
}

} // namespace vok
