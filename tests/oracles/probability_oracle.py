#!/usr/bin/python3
"""Reference values for tests/stats/probability_test.cpp.

Primary oracle: an independent transcription of the program's documented approximations
(the F tail by Paulson's cube-root normal approximation, the normal tail and distribution
function of Abramowitz and Stegun 26.2.17, the normal percent point AS 70, the t percent
point of A&S 26.7.5 with Newton steps, the t distribution function series), carried out in
numpy float32 where the program works in single precision and in float64 where it works in
double. scipy.stats gives the exact distributions, used only as a loose bound on the error
of the approximations.

Run: /usr/bin/python3 tests/oracles/probability_oracle.py  (prints C++ table rows)
"""
import math

import numpy as np
from scipy import stats

f32 = np.float32


def q_tail(z):
    """Upper normal tail, float32; a NaN z counts as beyond the bound (Q = 0)."""
    z = f32(z)
    e = f32(-(z * z)) / f32(2)
    if not (e >= f32(-124)):
        return f32(0)
    phi = f32(0.3989423) * np.exp(e)
    t = f32(1) / (f32(1) + f32(0.2316419) * z)
    poly = f32(0.3193815) + t * (f32(-0.3565638) + t * (f32(1.781478) + t * (
        f32(-1.821256) + t * f32(1.330274))))
    return phi * t * poly


def probst(kind, x, nu1, nu2):
    x = f32(x)
    if math.isnan(x):
        return f32(1)
    v1, v2 = f32(nu1), f32(nu2)
    inverted = False
    if kind == 3:
        z = abs(x)
    else:
        if kind == 2:
            F, v1, v2 = x * x, f32(1), f32(nu1)
        elif kind == 4:
            F = x
        else:
            F, v2 = x / v1, f32(1e10)
        if not (v1 > 0 and v2 > 0) or F == 0:
            return f32(1)
        if math.isinf(F) and F > 0:
            return f32(0)
        Fp = F
        if F < 1:
            Fp = f32(1) / F
            v1, v2 = v2, v1
            inverted = True
        a = f32(2) / (f32(9) * v1)
        b = f32(2) / (f32(9) * v2)
        third, two3 = f32(1) / f32(3), f32(2) / f32(3)
        num = (f32(1) - b) * np.power(Fp, third) - f32(1) + a
        den = np.sqrt(abs(b * np.power(Fp, two3) + a))
        z = num / den  # signed: a negative z has the upper tail 1 - Q(|z|)
        if v2 <= 3:
            z4 = (z * z) * (z * z)
            z = z * (f32(1) + f32(0.08) * z4 / (v2 * v2 * v2))
    p = f32(1) - q_tail(-z) if z < 0 else q_tail(z)
    if kind == 3:
        p = f32(2) * p
    if inverted:
        p = f32(1) - p
    return p


def exact(kind, x, nu1, nu2):
    if kind == 2:
        return 2 * stats.t.sf(abs(x), nu1)
    if kind == 3:
        return 2 * stats.norm.sf(abs(x))
    if kind == 4:
        return stats.f.sf(x, nu1, nu2)
    return stats.chi2.sf(x, nu1)


def norppf(p):
    p = f32(p)
    if p == f32(0.5):
        return f32(0)
    q = p if p < f32(0.5) else f32(1) - p
    t = np.sqrt(f32(-2) * np.log(q))
    P = [f32(-0.3222324), f32(-1.0), f32(-0.3422421), f32(-0.02042312), f32(-4.536422e-5)]
    Q = [f32(0.09934846), f32(0.5885816), f32(0.5311035), f32(0.1035378), f32(0.003856070)]
    num = (((P[4] * t + P[3]) * t + P[2]) * t + P[1]) * t + P[0]
    den = (((Q[4] * t + Q[3]) * t + Q[2]) * t + Q[1]) * t + Q[0]
    z = t + num / den
    return -z if p < f32(0.5) else z


def tppf(p, nu):
    p = float(f32(p))
    if nu == 1:
        return f32(-math.cos(math.pi * p) / math.sin(math.pi * p))
    if nu == 2:
        return f32(math.sqrt(2) / 2 * (2 * p - 1) / math.sqrt(p * (1 - p)))
    z = float(norppf(p))
    g1 = (z**3 + z) / 4
    g2 = (5 * z**5 + 16 * z**3 + 3 * z) / 96
    g3 = (3 * z**7 + 19 * z**5 + 17 * z**3 - 15 * z) / 384
    g4 = (79 * z**9 + 776 * z**7 + 1482 * z**5 - 1920 * z**3 - 945 * z) / 92160
    t = z + g1 / nu + g2 / nu**2 + g3 / nu**3 + g4 / nu**4
    if nu >= 7:
        return f32(t)
    th = math.atan(t / math.sqrt(nu))
    for _ in range(5):
        s, c = math.sin(th), math.cos(th)
        if nu == 3:
            g, gp = th + s * c - math.pi * (p - 0.5), 2 * c**2
        elif nu == 4:
            g, gp = s * (1 + c**2 / 2) - 2 * (p - 0.5), 1.5 * c**3
        elif nu == 5:
            g, gp = th + s * c * (1 + 2 * c**2 / 3) - math.pi * (p - 0.5), 8 / 3 * c**4
        else:
            g, gp = s * (1 + c**2 / 2 + 3 * c**4 / 8) - 2 * (p - 0.5), 1.875 * c**5
        th -= g / gp
    return f32(math.sqrt(nu) * s / c)


def gaucdf(x):
    x = f32(x)
    z = abs(x)
    t = f32(1) / (f32(1) + f32(0.2316419) * z)
    poly = f32(0.31938153) + t * (f32(-0.35656378) + t * (f32(1.7814779) + t * (
        f32(-1.8212559) + t * f32(1.3302745))))
    q = f32(0.3989423) * np.exp(f32(-(z * z)) / f32(2)) * t * poly
    return f32(1) - q if x >= 0 else q


def tcdf(x, nu):
    x = float(f32(x))
    if nu >= 3:
        z = x / math.sqrt(nu / (nu - 2))
        bound = 3000 if nu < 10 else 150
        if z < -bound:
            return f32(0)
        if z > bound:
            return f32(1)
    if nu >= 1000:
        phi = 0.3989422804 * math.exp(-x * x / 2)
        t1 = (x**3 + x) / (4 * nu)
        t2 = (3 * x**7 - 7 * x**5 - 5 * x**3 - 3 * x) / (96 * nu**2)
        t3 = (x**11 - 11 * x**9 + 14 * x**7 + 6 * x**5 - 3 * x**3 - 15 * x) / (384 * nu**3)
        return f32(float(gaucdf(x)) - phi * (t1 + t2 + t3))
    c2 = nu / (x * x + nu)
    s = x / math.sqrt(x * x + nu)
    if nu % 2:
        term = math.sqrt(c2)
        total = 0.0 if nu == 1 else term
        k = 3
    else:
        term, total, k = 1.0, 1.0, 2
    while k <= nu - 2:
        term *= c2 * (k - 1) / k
        total += term
        k += 2
    total *= s
    if nu % 2:
        total = 2 / math.pi * (math.atan(x / math.sqrt(nu)) + total)
    return f32(0.5 + 0.5 * total)


def g(v):
    """Nine significant digits, always a valid C++ floating literal before an 'f'."""
    t = "%.9g" % float(v)
    return t if any(c in t for c in ".einn") else t + ".0"


def main():
    probst_cases = [
        # kind, x, nu1, nu2
        (2, 2.0, 10, 0), (2, -2.0, 10, 0), (2, 1.7, 20, 0), (2, 0.5, 30, 0),
        (2, 3.5, 2, 0), (2, 2.6, 100, 0), (2, 0.0, 10, 0),
        (3, 1.96, 0, 0), (3, -1.0, 0, 0), (3, 0.0, 0, 0), (3, 20.0, 0, 0),
        (4, 0.5, 3, 20), (4, 2.5, 5, 40), (4, 1.0, 10, 10), (4, 4.0, 2, 3),
        (4, 0.2, 12, 30), (4, 999.0, 30, 30),
        (1, 10.0, 10, 0), (1, 5.99, 2, 0), (1, 3.0, 5, 0), (1, 1000.0, 1000, 0),
        (7, 5.99, 2, 0), (1, 0.0, 4, 0),
        # quotients below zero (F near 1 after the exchange): the tail is 1 - Q(|z|)
        (2, 0.95, 28, 0), (2, 0.828, 149, 0), (2, 0.2, 5, 0), (1, 1.862, 2, 0),
        (4, 1.0, 40, 30), (4, 1.05, 10, 10), (4, 0.9, 3, 2),
    ]
    print("// probst: kind, x, nu1, nu2, transcription, exact (scipy)")
    for k, x, a, b in probst_cases:
        print("    {%d, %sf, %d, %d, %sf, %s}," % (k, g(f32(x)), a, b, g(probst(k, x, a, b)),
                                                  g(exact(k, x, a, b))))
    # Exact tails over a grid of F values below and above 1 for kinds 1, 2 and 4 with 1 to
    # 200 degrees of freedom; the test holds probst within 0.01 of them.
    print("// probst exact grid: kind, x, nu1, nu2, exact (scipy)")
    fs = [0.05, 0.3, 0.7, 0.9, 1.0, 1.1, 1.4, 2.0, 4.0, 10.0, 30.0]
    dfs = [1, 2, 3, 5, 10, 28, 60, 149, 200]
    grid = [(2, nu, 0) for nu in dfs] + [(1, nu, 0) for nu in dfs] + [
        (4, 1, 1), (4, 1, 200), (4, 200, 1), (4, 2, 3), (4, 3, 20), (4, 10, 10), (4, 40, 30),
        (4, 5, 149), (4, 200, 200)]
    for kind, a, b in grid:
        for f in fs:
            x = math.sqrt(f) if kind == 2 else (f * a if kind == 1 else f)
            x = f32(x)
            print("    {%d, %sf, %d, %d, %s}," % (kind, g(x), a, b, g(exact(kind, float(x), a, b))))
    print("// NORPPF: p, transcription, scipy")
    for p in [0.975, 0.025, 0.9, 0.6, 0.001, 1e-6, 0.999999]:
        print("    {%sf, %sf, %s}," % (g(f32(p)), g(norppf(p)), g(stats.norm.ppf(float(f32(p))))))
    print("// TPPF: p, nu, transcription, scipy")
    for p, nu in [(0.95, 1), (0.95, 2), (0.95, 30), (0.975, 3), (0.05, 3), (0.975, 4),
                  (0.9, 5), (0.99, 6), (0.01, 6), (0.975, 7), (0.975, 10), (0.3, 100),
                  (0.5, 4), (0.2, 1), (0.2, 2)]:
        print("    {%sf, %d, %sf, %s}," % (g(f32(p)), nu, g(tppf(p, nu)),
                                           g(stats.t.ppf(float(f32(p)), nu))))
    print("// TCDF: x, nu, transcription, scipy")
    for x, nu in [(0.0, 1), (0.0, 7), (1.5, 1), (-2.0, 1), (1.5, 2), (2.0, 3), (-1.2, 4),
                  (2.5, 5), (0.7, 10), (-2.1, 30), (3.0, 999), (2.0, 1000), (-1.5, 5000),
                  (-4000.0, 5), (4000.0, 5), (200.0, 20), (-200.0, 20), (100.0, 20)]:
        print("    {%sf, %d, %sf, %s}," % (g(f32(x)), nu, g(tcdf(x, nu)),
                                           g(stats.t.cdf(float(f32(x)), nu))))
    print("// gaucdf: x, transcription, scipy")
    for x in [0.0, 1.0, -1.96, 3.0, -0.5, 6.0, -9.0]:
        print("    {%sf, %sf, %s}," % (g(f32(x)), g(gaucdf(x)), g(stats.norm.cdf(float(f32(x))))))


if __name__ == "__main__":
    main()
