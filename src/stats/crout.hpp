#pragma once
// Leverage of the years of a nest (the diagonal of the hat matrix of its component scores)
// and the double-precision matrix inversion it rests on: Crout's LU decomposition with
// implicit partial pivoting, and the forward and back substitution for one right-hand side.
//
// Matrices are column-major, indexed from 1; a matrix's leading dimension is its rows().
#include "common/arrays.hpp"

namespace vok {

constexpr int crout_max_order = 500;

// Leverage of the scores X(1..N, 1..k) with the calibration years at rows o+1..o+n: the
// diagonal of the hat matrix X (Xc'Xc)^-1 X'. Out: lev(t), t = 1..N, the leverage of year t;
// H(1..k, 1..k) the inverse of Xc'Xc (H needs k rows and columns, lev N values); only the
// diagonal of the hat matrix is formed. Q(1..N, 1..k) is scratch (X (Xc'Xc)^-1 on return).
// A singular Xc'Xc gives very large leverages; a zero row ends the run (see croutlu).
void hatmat(const Mat<float> &X, Mat<float> &Q, Mat<float> &H, int k, int N, int n, int o,
            Vec<float> &lev);

// Inverts A(1..k, 1..k) in place (double precision inside, rounded on return) and gives its
// determinant. An order above 500 pauses with a message and ends the run (RunEnd numerical).
void crout(Mat<float> &A, int k, double &det);

// Crout LU decomposition of a(1..n, 1..n) in place (the unit lower diagonal is not stored),
// with implicit partial pivoting. Out: perm(1..n) the pivot row of each column, d = +-1 the
// parity of the interchanges. scale(1..n) is scratch. A zero pivot becomes 1e-20; a row of
// zeros (or one with an undefined element) pauses with a message and ends the run.
void croutlu(Mat<double> &a, int n, int *perm, double *scale, double &d);

// Solves A x = b with the factors from croutlu: b(1..n) in, x out.
void lusolv(const Mat<double> &a, int n, const int *perm, double *b);

} // namespace vok
