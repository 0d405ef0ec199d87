#pragma once
// In-place heap sorts on arrays of n values (a points at element 1), and the median and
// median absolute deviation built on them.
//
// The sorts are the classic heap sort: the heap is built by sifting down positions n/2 down
// to 1, then the root is exchanged with the last element of the shrinking heap and sifted
// down. They are O(n log n), allocate nothing, and leave a call with n < 2 untouched. The
// order of equal keys is whatever the heap gives; callers must not rely on it. They are
// templates because they sort both real series and integer years.

namespace vok {

// Ascending sort of a(1..n) (max-heap).
template <class T> void hpsort(int n, T *a) {
  if (n < 2)
    return;
  auto A = [a](int i) -> T & { return a[i - 1]; };
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    T v;
    if (l > 1) {
      v = A(--l);
    } else {
      v = A(ir);
      A(ir) = A(1);
      if (--ir == 1) {
        A(1) = v;
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && A(j) < A(j + 1))
        ++j;
      if (v < A(j)) {
        A(i) = A(j);
        i = j;
        j += j;
      } else {
        break;
      }
    }
    A(i) = v;
  }
}

// Descending sort of a(1..n), b(1..n) permuted with it (min-heap: the smaller child is
// followed and a value stops sifting when it is not greater than the child).
template <class T, class U> void hpsrt2(int n, T *a, U *b) {
  if (n < 2)
    return;
  auto A = [a](int i) -> T & { return a[i - 1]; };
  auto B = [b](int i) -> U & { return b[i - 1]; };
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    T v;
    U w;
    if (l > 1) {
      --l;
      v = A(l);
      w = B(l);
    } else {
      v = A(ir);
      w = B(ir);
      A(ir) = A(1);
      B(ir) = B(1);
      if (--ir == 1) {
        A(1) = v;
        B(1) = w;
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && A(j) > A(j + 1))
        ++j;
      if (v > A(j)) {
        A(i) = A(j);
        B(i) = B(j);
        i = j;
        j += j;
      } else {
        break;
      }
    }
    A(i) = v;
    B(i) = w;
  }
}

// Index sort: idx(1..n) such that a(idx(1)) >= a(idx(2)) >= ... >= a(idx(n)); a unchanged.
// Starts from idx = 1..n and moves indices only (min-heap as hpsrt2). For n < 2, idx is
// not touched.
template <class T> void hpindx(int n, const T *a, int *idx) {
  if (n < 2)
    return;
  auto K = [a](int k) -> const T & { return a[k - 1]; };
  auto I = [idx](int i) -> int & { return idx[i - 1]; };
  for (int j = 1; j <= n; ++j)
    I(j) = j;
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    int it;
    if (l > 1) {
      it = I(--l);
    } else {
      it = I(ir);
      I(ir) = I(1);
      if (--ir == 1) {
        I(1) = it;
        return;
      }
    }
    const T v = K(it);
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && K(I(j)) > K(I(j + 1)))
        ++j;
      if (v > K(I(j))) {
        I(i) = I(j);
        i = j;
        j += j;
      } else {
        break;
      }
    }
    I(i) = it;
  }
}

// Whether every sort of x(1..n) into ascending order gives the same array: true when equal
// values are also equal bit for bit, that is without NaN and without zeros of both signs.
// A faster sort may then stand in for the heap sort.
bool sorted_is_unique(const float *x, int n);

// Median of x(1..n); sorts x ascending in place (as hpsort would). The mean of the two middle values
// for even n. n < 1 gives NaN.
void medn(float *x, int n, float &median);

// Median of |x(i) - c| over x(1..n), x unchanged (the middle deviations are selected in the
// routine's own storage). n < 1 gives NaN.
void medabs(const float *x, int n, float c, float &mad);

} // namespace vok
