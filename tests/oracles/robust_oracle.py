#!/usr/bin/python3
"""Reference values for tests/stats/robust_test.cpp.

- linreg: numpy corrcoef and polyfit in float64.
- biwgt: astropy.stats.biweight_location (c = 6) and biweight_scale (c = 9) about the
  previous location (the first estimate about the median), the scale multiplied by
  sqrt(n / (n - 1)) because the program's factor is n / sqrt(n - 1) where astropy's is
  sqrt(n); both use the median absolute deviation about the median, unscaled.
- robcor: the robust correlation built from those biweights in float64.
- rankcor, rankpear: scipy.stats.spearmanr (Pearson of midranks, equal to the tie-corrected
  Spearman formula), the t value from it and the two-tailed probability by the transcription
  of probst in probability_oracle.py; scipy.stats.linregress on the (descending) ranks.
- biwmad: a float64 transcription of its iteration (Newton steps on the location, stop at a
  move of at most 0.001, scale sqrt(n P / (Q (Q - 1)))).

Run: /usr/bin/python3 tests/oracles/robust_oracle.py  (prints C++ table rows)
"""
import math
import os
import sys

import numpy as np
from astropy.stats import biweight_location, biweight_scale
from scipy import stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probability_oracle import probst  # noqa: E402

f32 = np.float32

# Fixtures (shared with the test): x with an outlier at 8, y loosely following x with an
# outlier at 20; a heavy-tailed series of even length; tied integer scores.
X = np.array([10.0, 10.6, 9.45, 8.22, 9.09, 8.02, 10.12, 24.5, 9.02, 8.76, 10.98, 10.71, 10.21,
              8.14, 9.94, 11.39, 7.31, 9.08, 6.2, 7.42, 6.32, 9.53, 7.47, 10.54, 10.31],
             dtype=f32)
Y = np.array([5.78, 3.34, 5.02, 4.87, 5.59, 2.98, 5.5, 6.43, 4.44, 6.53, 5.62, 6.39, 7.19, 4.18,
              5.83, 6.97, 4.46, 3.98, 3.81, -3.0, 1.94, 6.75, 4.63, 5.55, 8.59], dtype=f32)
Z = np.array([1.73, 0.72, -0.06, -0.7, 0.29, -0.15, -2.29, -2.85, 1.07, -0.47, -0.56, -0.15,
              -0.02, 0.75, -0.25, 1.42, -8.44, -0.95, -1.3, 0.61], dtype=f32)
TA = np.array([5, 6, 6, 1, 3, 6, 2, 1, 4, 5, 5, 5, 4, 1, 6], dtype=f32)
TB = np.array([6, 9, 9, 4, 3, 9, 4, 2, 7, 8, 7, 5, 6, 1, 6], dtype=f32)
# The pairs (1,1), (2,2), (2,3), (4,4): one tie in x.
PA = np.array([1, 2, 2, 4], dtype=f32)
PB = np.array([1, 2, 3, 4], dtype=f32)


def g(v):
    return "%.9g" % float(v)


def biwgt(x):
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    m = np.median(x)
    fac = math.sqrt(n / (n - 1))
    loc = biweight_location(x, c=6.0, M=m)
    sc = biweight_scale(x, c=9.0, M=m) * fac
    t1, s1 = loc, sc
    for _ in range(10):
        prev = loc
        loc = biweight_location(x, c=6.0, M=prev)
        sc = biweight_scale(x, c=9.0, M=prev) * fac
    return loc, sc, t1, s1


def robcor(x, y):
    x = x.astype(np.float64)
    y = y.astype(np.float64)
    tx, sx, _, _ = biwgt(x)
    ty, sy, _, _ = biwgt(y)
    sp = biwgt(x / sx + y / sy)[1]
    sm = biwgt(x / sx - y / sy)[1]
    r = (sp**2 - sm**2) / (sp**2 + sm**2)
    b = r * sy / sx
    a = ty - b * tx
    s = math.sqrt(np.sum((y - (b * x + a)) ** 2) / (len(x) - 2))
    return r, a, b, s


def rankcor(x, y):
    n = len(x)
    rs = stats.spearmanr(x.astype(np.float64), y.astype(np.float64))
    rs32 = f32(rs.statistic)
    t = f32(rs32 * np.sqrt(f32(n - 2) / ((f32(1) - rs32) * (f32(1) + rs32))))
    return rs.statistic, t, probst(2, t, n - 2, 0), rs.pvalue


def rankpear(x, y):
    n = len(x)
    rx = n + 1 - stats.rankdata(x)
    ry = n + 1 - stats.rankdata(y)
    lr = stats.linregress(rx, ry)
    return lr.rvalue, lr.intercept, lr.slope


def biwmad(x, c):
    x = np.sort(x.astype(np.float64))
    n = len(x)
    var = x.var(ddof=1)
    lo, hi = (n + 1) // 2, n - (n + 1) // 2 + 1
    t = (x[lo - 1] + x[hi - 1]) / 2
    d = np.sort(np.abs(x - t))
    mad = (d[lo - 1] + d[hi - 1]) / 2
    passes = 0
    while True:
        passes += 1
        u = (x - t) / (c * mad)
        k = np.abs(u) < 1
        tn = t + c * mad * np.sum(u[k] * (1 - u[k] ** 2) ** 2) / np.sum(
            (1 - u[k] ** 2) * (1 - 5 * u[k] ** 2))
        if abs(tn - t) <= 0.001:
            break
        t = tn
    w = (x - t) / (9 * mad)
    k = np.abs(w) < 1
    p = np.sum((x[k] - t) ** 2 * (1 - w[k] ** 2) ** 4)
    q = np.sum((1 - w[k] ** 2) * (1 - 5 * w[k] ** 2))
    s = math.sqrt(n * p / (q * (q - 1)))
    return t, s, s / math.sqrt(n), var / s**2, passes, abs(tn - t)


def main():
    xd, yd = X.astype(np.float64), Y.astype(np.float64)
    r = np.corrcoef(xd, yd)[0, 1]
    b, a = np.polyfit(xd, yd, 1)
    print("// linreg X,Y: r, a, b")
    print("  %s, %s, %s" % (g(r), g(a), g(b)))
    print("// biwgt: T, S, T1, S1")
    for name, v in [("X", X), ("Y", Y), ("Z", Z)]:
        print("  {%s}, // %s median %s mad %s" % (
            ", ".join(g(q) for q in biwgt(v)), name, g(np.median(v)),
            g(np.median(np.abs(v - np.median(v))))))
    print("// robcor X,Y and Y,X: r, a, b, s")
    print("  {%s}," % ", ".join(g(q) for q in robcor(X, Y)))
    print("  {%s}," % ", ".join(g(q) for q in robcor(Y, X)))
    print("// rankcor: rs, t, p (transcription), p (scipy)")
    for name, u, v in [("X,Y", X, Y), ("TA,TB", TA, TB), ("TB,TA", TB, TA),
                      ("PA,PB", PA, PB)]:
        print("  {%s}, // %s" % (", ".join(g(q) for q in rankcor(u, v)), name))
    print("// rankpear: r, a, b")
    for name, u, v in [("X,Y", X, Y), ("TA,TB", TA, TB)]:
        print("  {%s}, // %s" % (", ".join(g(q) for q in rankpear(u, v)), name))
    print("// biwmad (c = 6): T, S, se, eff, passes, last move")
    for name, v in [("X", X), ("Z", Z)]:
        print("  {%s}, // %s" % (", ".join(g(q) for q in biwmad(v, 6.0)), name))


if __name__ == "__main__":
    main()
