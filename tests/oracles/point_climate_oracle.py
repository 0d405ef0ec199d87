#!/usr/bin/python3
"""Reference values for tests/driver/point_climate_test.cpp and tests/run/test_loop_run_test.cpp.

Reads the fixture climate field tests/fixtures/tests/climate.txt (three grid points,
1921-1960) and computes, independently of the program:

- the seasonal series (numpy float32, months summed in order and divided by the divisor)
  of a June-August mean and of an October-September water-year sum, whose seasonal year
  carries the later calendar year (one year fewer);
- anomalies (the float32 series minus its mean taken in float64);
- the variance-test line of the _Stats.txt file, "(f7.2,f8.2,2f10.3,2f12.3,f9.3,f9.4)",
  from the vartest transcription in moments_oracle.py (F tail from probability_oracle.py;
  scipy's exact F tail printed beside it as a bound);
- the normality fields of the "SKEW BEFORE" line (skewness, its two-tailed normal
  probability, K2 and its chi-square probability) and the power the adaptive
  transformation chooses (smallest absolute skewness over 2.00, 1.95, ..., 0.10 and the
  logarithm) with the skewness of the chosen series;
- the Wichmann-Hill seeds after N draws from 12848, 13079, 22085, in closed form
  (s * a^N mod m), for N = 13 x NBOOT x n.

Run from the repository root: /usr/bin/python3 tests/oracles/point_climate_oracle.py
"""
import os
import sys

import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from moments_oracle import moments, normtst, vartest  # noqa: E402
from probability_oracle import probst  # noqa: E402

f32 = np.float32
FIXTURE = os.path.join(HERE, "..", "fixtures", "tests", "climate.txt")
COORDS = [(37.25, -108.50), (38.75, -107.25), (40.00, -105.50)]


def read_field(path):
    blocks, cur = [], None
    for line in open(path):
        if line.startswith("GP"):
            cur = []
            blocks.append(cur)
        elif line.strip():
            cur.append([f32(line[5 + 7 * j:12 + 7 * j]) for j in range(12)])
    return [np.array(b, dtype=f32) for b in blocks]


def seasonal(block, ism, nmo, divisor, two_years):
    monthly = block.reshape(-1)
    n = block.shape[0] - (1 if two_years else 0)
    s = np.zeros(n, dtype=f32)
    for y in range(n):
        acc = f32(0)
        for m in range(12 * y + ism - 1, 12 * y + ism - 1 + nmo):
            acc = f32(acc + monthly[m])
        s[y] = f32(acc / f32(divisor))
    return s


def normality(x):
    _, _, _, _, sk, ku = moments(x)
    b1, b2 = f32(sk), f32(f32(ku) + f32(3))
    z1, _, k2, _ = normtst(len(x), b1, b2)
    return b1, probst(3, z1, 0, 0), k2, probst(1, k2, 2, 0)


def choose_power(x):
    best, power, rec = f32(999), f32(1), None
    for w in range(1, 42):
        p = f32(2.0 - float(f32(0.05)) * (w - 1))
        with np.errstate(all="ignore"):
            c = np.power(x, p) if p >= f32(0.05) else np.log(x)
        if not np.all(np.isfinite(c)):
            continue
        r = normality(c.astype(f32))
        if abs(r[0]) < best:
            best, power, rec = abs(r[0]), p, r
    return power, rec


def stats_line(lat, lon, s, first_seasonal, cal, ver):
    x1 = s[cal[0] - first_seasonal:cal[1] - first_seasonal + 1]
    x2 = s[ver[0] - first_seasonal:ver[1] - first_seasonal + 1]
    r = vartest(x1, x2)
    m1, m2, v1, v2, _, ratio, prob = r[:7]
    line = "%7.2f%8.2f%10.3f%10.3f%12.3f%12.3f%9.3f%9.4f" % (
        lat, lon, float(m1), float(m2), float(v1), float(v2), float(ratio), float(prob))
    return line, stats.f.sf(float(ratio), r[7] - 1, r[8] - 1)


def seeds_after(n):
    out = []
    for s, a, m in [(12848, 171, 30269), (13079, 172, 30307), (22085, 170, 30323)]:
        out.append(s * pow(a, n, m) % m)
    return out


def main():
    field = read_field(FIXTURE)
    cases = [
        # name, ism, nmo, divisor, two_years, anomalies, cal, ver
        ("JJA mean", 6, 3, 3.0, False, False, (1941, 1960), (1921, 1940)),
        ("water-year sum", 10, 12, 1.0, True, False, (1941, 1960), (1922, 1940)),
        ("JJA anomalies", 6, 3, 3.0, False, True, (1941, 1960), (1921, 1940)),
    ]
    for name, ism, nmo, div, two, anom, cal, ver in cases:
        print("// %s" % name)
        first = 1921 + (1 if two else 0)
        for g, block in enumerate(field, 1):
            s = seasonal(block, ism, nmo, div, two)
            if anom:
                s = (s - f32(np.mean(s.astype(np.float64)))).astype(f32)
            line, exact = stats_line(*COORDS[g - 1], s, first, cal, ver)
            print('  point %d: n=%d S(1)=%.9g S(n)=%.9g' % (g, len(s), s[0], s[-1]))
            print('    "%s", // scipy F tail %.4f' % (line, exact))
            if not anom:
                sk, skp, k2, k2p = normality(s)
                print("    before: %8.3f  %6.4f  K2 %8.4f  PROB: %6.4f" % (sk, skp, k2, k2p))
                p, rec = choose_power(s)
                print("    power %7.3f (%.9g)  after: %8.3f  %6.4f  K2 %8.4f  PROB: %6.4f" % (
                    p, p, rec[0], rec[1], rec[2], rec[3]))
    for nboot, n in [(20, 40), (10, 39)]:
        print("// seeds after 13 x %d x %d draws: %s" % (nboot, n, seeds_after(13 * nboot * n)))


if __name__ == "__main__":
    main()
