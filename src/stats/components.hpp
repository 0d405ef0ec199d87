#pragma once
// Principal components of a nest's predictors: the cross-product (correlation) matrix of the
// calibration block, its eigenvalues and eigenvectors, the orientation of the eigenvectors,
// the component scores, and a robust alternative to the correlation matrix.
//
// Matrices are single precision, column-major, indexed from 1; a matrix's leading dimension
// is its rows() (the row extent it was sized with). Vectors point at element 1. Wide sums are
// accumulated in double and rounded to single precision once per stored result; the
// eigen-solver works in single precision throughout.
#include "common/arrays.hpp"

namespace vok {

// Standardises the calibration block X(1..n, 1..m) in place and forms R(1..m, 1..m), the
// cross-products of the standardised columns divided by n (both triangles). r(1..m): the
// screening correlations; with weight == 1 every standardised column is multiplied by
// max(|r_j|^wgt, 0.01) and re-centred, so R(j,k) = w_j w_k r_jk. Out: means(1..m) the raw
// calibration means, sd(1..m) the population standard deviations. print 1 or 3 writes the
// means table, 2 or 3 the matrix, on `unit`. A constant column is not caught: its NaNs
// spread into R.
void corrmat(Mat<float> &X, const float *r, int n, int m, float *means, float *sd, Mat<float> &R,
             int weight, float wgt, int print, int unit);

// Eigenvalues(1..m) in descending order and eigenvectors of the symmetric R(1..m, 1..m), which
// they replace (column i for eigenvalue i), oriented by eigsgn. work(1..m) is scratch, free
// for the caller afterwards. When htdql fails, m comes back 0: nothing is oriented and the
// tables have no rows. print 1 or 3 writes the eigenvalue table, 2 or 3 the eigenvectors, on
// `unit`.
void pcaeig(Mat<float> &R, float *eigenvalues, float *work, int &m, int print, int unit);

// Eigenvalues d(1..n), descending, and eigenvectors Z(1..n, 1..n) (column i for d(i)) of the
// symmetric matrix held in Z (its lower triangle is read). e(1..n) is scratch. On failure
// (an eigenvalue needing more than 30 QL iterations, or a non-finite element or result)
// writes one line on unit 6 and sets n to 0.
void htdql(int &n, float *d, float *e, Mat<float> &Z);

// Negates each column j = 1..cols of Z(1..rows, .) whose negative elements have the larger
// sum of squares; ties keep the column.
void eigsgn(Mat<float> &Z, int rows, int cols);

// Component scores: scores(g, i) = sum over l = 1..m of X(g, l) V(l, i) for rows g = 1..rows
// and components i = 1..k. work(1..m) is scratch.
void pcscor(const Mat<float> &X, Mat<float> &scores, const Mat<float> &V, float *work, int rows,
            int m, int k);

// Robust counterpart of corrmat: R(j,k) = R(k,j) = robcor of columns j and k of X(1..n, .),
// location(1..m) and scale(1..m) the iterated biweight of each column. X is not changed.
// w1..w4 are scratch of n values each. print > 0 writes the matrix on `unit`.
void robcmat(const Mat<float> &X, float *w1, float *w2, float *w3, float *w4, int n, int m,
             float *location, float *scale, Mat<float> &R, int print, int unit);

} // namespace vok
