#pragma once
// Sample moments, normality tests, mean and standard deviation, and the two-sample test of
// equal variances. Series are single precision, x points at element 1 of n values; sums are
// accumulated in double and results stored in single precision. Spreads and statistics that
// are undefined for the given n (or a zero spread) come back as NaN.

namespace vok {

// Moments of x(1..n): mean, mean absolute deviation, standard deviation and variance (n - 1
// denominator), skewness and excess kurtosis (0 for a constant series).
void sermom(const float *x, int n, float &mean, float &mad, float &sd, float &var, float &skew,
            float &kurt);

// D'Agostino skewness z score, Anscombe-Glynn kurtosis z score and their K-squared sum for n
// values with skewness skew and (ordinary, not excess) kurtosis kurt. For n < 9 the three
// results are left as they were.
void normtst(int n, float skew, float kurt, float &zskew, float &zkurt, float &k2);

// Mean and standard deviation of x(1..n) with k fitted constants deducted besides the mean
// (denominator n - 1 - k).
void meansd(const float *x, int n, float &mean, float &sd, int k);

// Two-sample test of equal variances of x1(1..na) and x2(1..nb) with degrees of freedom
// adjusted for the pooled kurtosis. On return na and nb hold the adjusted sample sizes.
void vartest(const float *x1, int &na, const float *x2, int &nb, float &mean1, float &mean2,
             float &var1, float &var2, float &kurt, float &ratio, float &prob);

} // namespace vok
