#!/usr/bin/python3
"""Reference values for tests/stats/moments_test.cpp.

- Moments: numpy on the float32 data in float64, with the deviations taken from the mean
  rounded to float32 (the mean as the routines store it): mean absolute deviation, the
  (n - 1) variance, the third and fourth moments over n divided by the (n - 1) standard
  deviation cubed and variance squared. Results rounded to float32.
- normtst: a transcription of the D'Agostino / Anscombe-Glynn formulas in float32 (with
  the program's exponent 0.333), fed the moments above; scipy's skewtest and kurtosistest
  (exact cube root) bound it loosely.
- meansd: the root of the squared deviations from the float32 mean over n - 1 - k.
- vartest: a transcription of the test (pooled fourth moment and variance, adjusted sizes
  in float32, the F tail by the transcription of probst in probability_oracle.py).

Run: /usr/bin/python3 tests/oracles/moments_oracle.py  (prints C++ table rows)
"""
import math
import os
import sys

import numpy as np
from scipy import stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probability_oracle import probst  # noqa: E402

f32 = np.float32

# Fixtures (shared with the test): a right-skewed seasonal series and a shorter one.
A = np.array([12.3, 14.1, 9.8, 11.0, 25.6, 13.3, 10.9, 12.7, 15.2, 11.8, 9.1, 18.4, 13.9,
              12.0, 10.4], dtype=f32)
B = np.array([11.2, 13.0, 12.1, 10.7, 12.9, 11.5, 12.4, 13.8, 11.9, 12.2, 10.1, 12.6],
             dtype=f32)
# Bimodal: strongly platykurtic.
C = np.array([1.0, 1.1, 0.9, 1.05, 0.95, 5.0, 5.1, 4.9, 5.05, 4.95, 1.0, 5.0, 0.98, 5.02,
              1.02, 4.98, 1.01, 4.99, 0.99, 5.01], dtype=f32)
# Left-skewed.
D = np.array([-3.1, -0.2, 0.4, 0.9, 1.1, 1.2, 1.4, 1.5, 1.7, 1.8], dtype=f32)

# Constant.
E = np.full(6, 2.5, dtype=f32)
# Close to 1000: the float32 mean differs from the float64 one by a visible fraction of the
# spread, so deviations from the wide mean give other results.
G = np.array([999.9839, 999.9889, 999.9955], dtype=f32)


def g(v):
    return "%.9g" % float(v)


def mean32(x):
    """The mean as stored: the float64 mean of the values rounded to float32."""
    return float(f32(x.astype(np.float64).mean()))


def moments(x):
    n = len(x)
    m = mean32(x)
    d = x.astype(np.float64) - m
    var = np.sum(d * d) / (n - 1)
    sd = math.sqrt(var)
    skew = np.sum(d**3) / (n * sd**3) if var != 0 else 0.0
    kurt = np.sum(d**4) / (n * var * var) - 3 if var != 0 else 0.0
    return m, np.mean(np.abs(d)), sd, var, skew, kurt


def meansd(x, k):
    m = mean32(x)
    d = x.astype(np.float64) - m
    return m, math.sqrt(np.sum(d * d) / (len(x) - 1 - k))


def normtst(n, b1, b2):
    b1, b2, n = f32(b1), f32(b2), f32(n)
    one, two, three = f32(1), f32(2), f32(3)
    y = b1 * np.sqrt((n + one) * (n + three) / (f32(6) * (n - two)))
    bb = three * (n * n + f32(27) * n - f32(70)) * (n + one) * (n + three) / (
        (n - two) * (n + f32(5)) * (n + f32(7)) * (n + f32(9)))
    w = np.sqrt(np.sqrt(two * (bb - one)) - one)
    delta = one / np.sqrt(np.log(w))
    alpha = np.sqrt(two / (w * w - one))
    ya = y / alpha
    z1 = delta * np.log(ya + np.sqrt(ya * ya + one))
    e = three * (n - one) / (n + one)
    v = f32(24) * n * (n - two) * (n - three) / (
        (n + one) * (n + one) * (n + three) * (n + f32(5)))
    xk = (b2 - e) / np.sqrt(v)
    s = f32(6) * (n * n - f32(5) * n + two) / ((n + f32(7)) * (n + f32(9))) * np.sqrt(
        f32(6) * (n + three) * (n + f32(5)) / (n * (n - two) * (n - three)))
    beta = s * s
    a = f32(6) + (f32(8) / np.sqrt(beta)) * (two / np.sqrt(beta) + np.sqrt(one + f32(4) / beta))
    t = (one - two / a) / (one + xk * np.sqrt(two / (a - f32(4))))
    c = np.power(abs(t), f32(0.333))
    if t < 0:
        c = -c
    z2 = (one - two / (f32(9) * a) - c) / np.sqrt(two / (f32(9) * a))
    return z1, z2, z1 * z1 + z2 * z2, t


def vartest(x1, x2):
    na, nb = len(x1), len(x2)
    m1, _, _, v1, _, _ = [f32(v) for v in moments(x1)]
    m2, _, _, v2, _, _ = [f32(v) for v in moments(x2)]
    d1 = x1.astype(np.float64) - float(m1)
    d2 = x2.astype(np.float64) - float(m2)
    m4 = (np.sum(d1**4) + np.sum(d2**4)) / (na + nb)
    dd = ((na - 1) * float(v1) + (nb - 1) * float(v2)) / (na + nb)
    k = f32(m4 / (dd * dd))

    def adj(n):
        val = f32(2) * f32(n) / (k - f32(n - 3) / f32(n - 1))
        return max(int(val), 2) if np.isfinite(val) else 2, val

    (na2, va), (nb2, vb) = adj(na), adj(nb)
    ratio = min(v1 / v2, f32(999)) if v2 != 0 else f32(999)  # v1 > 0 in the fixtures
    return m1, m2, v1, v2, k, ratio, probst(4, ratio, na2 - 1, nb2 - 1), na2, nb2, va, vb


def main():
    print("// sermom: mean, mad, sd, var, skew, excess kurtosis")
    for name, x in [("A", A), ("B", B), ("C", C), ("D", D), ("G", G)]:
        print("  // %s" % name)
        print("  {" + ", ".join(g(f32(v)) + "f" for v in moments(x)) + "},")
    print("// normtst: n, b1, b2 (= excess + 3), z1, z2, K2   [t of the kurtosis test]")
    for name, x in [("A", A), ("D", D)]:
        _, _, _, _, sk, ku = moments(x)
        n = len(x)
        b1, b2 = f32(sk), f32(f32(ku) + f32(3))
        z1, z2, k2, t = normtst(n, b1, b2)
        print("  {%d, %sf, %sf, %sf, %sf, %sf}, // %s t=%s" % (n, g(b1), g(b2), g(z1), g(z2),
                                                          g(k2), name, g(t)))
    for n, b1, b2 in [(9, 0.8, 3.5), (200, -0.3, 3.4), (2000, 0.1, 2.9),
                      (200, 0.1, 1.5)]:
        z1, z2, k2, t = normtst(n, b1, b2)
        print("  {%d, %sf, %sf, %sf, %sf, %sf}, // t=%s" % (n, g(f32(b1)), g(f32(b2)), g(z1),
                                                        g(z2), g(k2), g(t)))
    print("// scipy skewtest / kurtosistest of A, with scipy's biased moments")
    sb = stats.skew(A.astype(np.float64))
    kb = stats.kurtosis(A.astype(np.float64), fisher=False)
    print("  n=%d b1=%s b2=%s z1=%s z2=%s" % (len(A), g(sb), g(kb),
                                           g(stats.skewtest(A.astype(np.float64)).statistic),
                                           g(stats.kurtosistest(A.astype(np.float64)).statistic)))
    print("// meansd: k, mean, sd of A and G; numpy std (deviations from the float64 mean)")
    for name, x in [("A", A), ("G", G)]:
        for k in [0, 1]:
            m, sd = meansd(x, k)
            print("  {%d, %sf, %sf}, // %s numpy std %s" % (
                k, g(f32(m)), g(f32(sd)), name, g(x.astype(np.float64).std(ddof=1 + k))))
    print("// vartest: m1, m2, v1, v2, K, ratio, prob, na', nb'  [unrounded sizes]")
    for name, x1, x2 in [("A,B", A, B), ("B,A", B, A), ("A,A", A, A),
                          ("B,E", B, E), ("G,B", G, B)]:
        r = vartest(x1, x2)
        print("  {%s, %d, %d}, // %s sizes %s %s scipy %s" % (
            ", ".join(g(v) + "f" for v in r[:7]), r[7], r[8], name, g(r[9]), g(r[10]),
            g(stats.f.sf(float(r[5]), r[7] - 1, r[8] - 1))))


if __name__ == "__main__":
    main()
