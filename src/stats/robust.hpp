#pragma once
// Pearson, robust and rank correlations, ranks with ties, and the iterated biweight location
// and scale. Series are REAL (32-bit) arrays of n values (x points at element 1); all
// arithmetic is single precision. The sorts and medians live in sorting.hpp.
#include <string>

#include "stats/sorting.hpp"

namespace vok {

// Pearson correlation r of x(1..n) and y(1..n), intercept a and slope b of the least-squares
// line of y on x. A zero sum of squares (or n < 2) gives r = a = b = NaN.
void linreg(const float *x, const float *y, int n, float &r, float &a, float &b);

// Robust correlation r from the biweight scales of x/Sx + y/Sy and x/Sx - y/Sy, robust
// intercept a and slope b of y on x, and residual standard error s (NaN for n <= 2). u and
// v are work arrays of n values. A zero biweight scale of x or y gives r = a = b = s = -9.99.
void robcor(const float *x, const float *y, float *u, float *v, int n, float &r, float &a, float &b,
            float &s);

// Spearman rank correlation rs of x(1..n) and y(1..n) with tie correction, its t value with
// n - 2 d.f. and the two-tailed probability p. wx and wy are work arrays of n values.
// |rs| = 1 gives an infinite t and p = 0; n <= 2 or a series of ties only gives t = NaN
// (and rs = NaN for the latter) and p = 1.
void rankcor(const float *x, const float *y, int n, float *wx, float *wy, float &rs, float &t,
             float &p);

// Ranks of values w(1..n) already sorted (either direction): w(j) becomes j, a run of equal
// values their midrank; s = sum over tie groups of t^3 - t.
void rankti(int n, float *w, float &s);

// Pearson correlation r, intercept a and slope b of the ranks of x and y (own storage).
void rankpear(const float *x, const float *y, int n, float &r, float &a, float &b);

// Tukey's biweight location T and scale S of x(1..n) after ten refinements started from the
// median and the median absolute deviation; T1, S1 the first estimates. Reorders x (sorted
// ascending). When the MAD is 0: T = T1 = median, S = S1 = 0.
void biwgt(float *x, int n, float &T, float &S, float &T1, float &S1);

// Biweight location T, scale S, standard error se of the scale and efficiency ratio eff of
// x(1..n) (sorted in place) with tuning constant c; d is a work array of n values; passes
// counts the location passes. Problems are reported only in message (80 characters, blank
// when there is none); the location loop stops after 1000 passes.
void biwmad(float *x, float *d, float c, int n, float &T, float &S, float &se, float &eff,
            int &passes, std::string &message);

} // namespace vok
