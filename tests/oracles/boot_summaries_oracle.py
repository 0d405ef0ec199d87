#!/usr/bin/env python3
"""Reference values of the bootstrap summaries (tests/driver/boot_summaries_test.cpp).

Percentile positions: an independent transcription of the rule, in exact rational
arithmetic on the single-precision constants 0.05 and 0.95 (Fraction of the float32
value), checked against the same rule in double precision; printed for NBOOT 10..300.
Medians: numpy.median of float32 fixtures; limits: the sorted fixture at the clamped
positions. Fisher limits: numpy.tanh(arctanh(r) -+ 1.64/sqrt(Y-3)).
"""
from fractions import Fraction
import math

import numpy as np

C5 = np.float32(0.05)
C95 = np.float32(0.95)


def positions_exact(nboot):
    p5 = math.trunc(Fraction(float(C5)) * nboot - Fraction(1, 2))
    p95 = math.trunc(Fraction(float(C95)) * nboot + Fraction(1, 2))
    return p5, p95


def positions_double(nboot):
    return int(float(C5) * nboot - 0.5), int(float(C95) * nboot + 0.5)


def fixture(n):
    # The same values the test builds: ((113 i) mod 307 - 150) / 100, i = 1..n, in float32.
    return np.array([((113 * i) % 307 - 150) / 100.0 for i in range(1, n + 1)], dtype=np.float32)


def summary(n, nboot):
    x = np.sort(fixture(n))
    p5, p95 = positions_exact(nboot)
    p5 = min(max(p5, 1), n)
    p95 = min(max(p95, 1), n)
    return float(np.median(x)), float(x[p5 - 1]), float(x[p95 - 1])


def main():
    p5s, p95s = [], []
    for nboot in range(10, 301):
        e = positions_exact(nboot)
        assert e == positions_double(nboot), nboot
        p5s.append(e[0])
        p95s.append(e[1])
    print("// NBOOT 10..300: 5% positions")
    print(", ".join(map(str, p5s)))
    print("// NBOOT 10..300: 95% positions")
    print(", ".join(map(str, p95s)))

    print("// {n, nboot, median, lo, hi}")
    for n, nboot in [(1, 20), (2, 10), (7, 100), (10, 10), (11, 10), (100, 100), (299, 300),
                     (300, 300)]:
        m, lo, hi = summary(n, nboot)
        print("{%d, %d, %.9gf, %.9gf, %.9gf}," % (n, nboot, m, lo, hi))

    print("// {r, Y, lo, hi}")
    for r, y in [(0.5, 40), (-0.3, 100), (0.95, 10), (0.0, 4), (0.999, 50), (0.8123, 61), (-0.3, 40)]:
        z = np.arctanh(np.float64(np.float32(r)))
        se = 1.64 / np.sqrt(y - 3)
        print("{%gf, %d, %.9gf, %.9gf}," % (r, y, np.tanh(z - se), np.tanh(z + se)))

    # The hand fixture of the whole-stage test: ten replicate correlations of nest 2, one
    # of them missing (left out), and the pass-1 correlation 0.5 over 40 years.
    reps = np.array([0.41, 0.52, -9.99, 0.47, 0.60, 0.38, 0.55, 0.49, 0.44, 0.58],
                    dtype=np.float32)
    v = np.sort(reps[reps != np.float32(-9.99)])
    p5, p95 = positions_exact(10)
    print("// stage fixture: median %.9g lo %.9g hi %.9g" %
          (np.median(v), v[min(max(p5, 1), len(v)) - 1], v[min(max(p95, 1), len(v)) - 1]))


if __name__ == "__main__":
    main()
