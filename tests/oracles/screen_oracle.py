#!/usr/bin/python3
"""Reference values for tests/stats/screening_test.cpp (lagged-predictor screening).

The fixture: a predictand y over the calibration years 1951-1980 (n = 30) and twelve
chronologies with values over 1951-1982 (so that lags t+1 and t+2 reach 1980):
   1 A   y + noise                    7 G2  0.45 y + noise
   2 B   -y                           8 G3  0.6 y + noise
   3 C   noise                        9 G4  0.8 y + noise
   4 D   constant 1.0                10 P   P(t+2) = y(t) + noise (lag t+2 only)
   5 E   -y in 13 extreme years,     11 Q   Q(t) = y(t) + noise (lag t only)
         0 in the other 17 (MAD 0: no robust correlation)
   6 G1  0.3 y + noise                12 S   y + noise with a Pearson probability just
                                             above 0.10 (below it with n - 1 degrees of
                                             freedom)
Values are rounded to two decimals and taken as float32, as the test writes them.

Every number is computed here in float64 from the documented formulas, independently of the
program: Pearson by numpy.corrcoef, Spearman by scipy.stats.spearmanr (Pearson of
midranks, which the tie-corrected formula equals), the robust correlation by a transcription
of the biweight location/scale iteration and of the scale-of-sum-and-difference correlation,
the probabilities by a transcription of probst (Paulson's cube-root approximation of the F
tail, Abramowitz and Stegun 26.2.17 for the normal tail; scipy's exact t tail only bounds its
error), the AR(1) prewhitening by a transcription of the Burg order-1 fit and the backcast
residuals. The screening decisions (halving for one tail, the sign rule, the level and
threshold tests, relaxing by 5) are transcribed from the rules, with a margin check so that
no decision sits within rounding of its bound.

Run: /usr/bin/python3 tests/oracles/screen_oracle.py  (prints the C++ fixture and cases;
paste them between the BEGIN/END markers of the test)
"""
import math

import numpy as np
from scipy import stats

N = 30           # calibration years 1951-1980
NV = 32          # fixture values 1951-1982
SEED = 7


# ---- data -------------------------------------------------------------------------------

def r2(v):
    return np.round(np.asarray(v, dtype=np.float64), 2).astype(np.float32)


def make_data(seed):
    g = np.random.RandomState(seed)
    y = r2(g.normal(0.0, 1.0, N))
    yy = y.astype(np.float64)
    ext = np.concatenate([yy, np.zeros(NV - N)])

    def noise(s):
        return g.normal(0.0, s, NV)

    ch = []
    ch.append(r2(ext + noise(0.7)))                       # A
    ch.append(r2(-ext))                                   # B
    ch.append(r2(noise(1.0)))                             # C
    ch.append(np.full(NV, 1.0, dtype=np.float32))         # D
    order = np.argsort(-np.abs(yy - np.median(yy)))
    e = np.zeros(NV)
    e[order[:13]] = -yy[order[:13]]
    ch.append(r2(e))                                      # E
    for w in (0.3, 0.45, 0.6, 0.8):                       # G1..G4
        ch.append(r2(w * ext + noise(1.0)))
    p = noise(1.0)
    p[2:2 + N] = yy + g.normal(0.0, 0.5, N)
    ch.append(r2(p))                                      # P
    q = noise(1.0)
    q[:N] = yy + g.normal(0.0, 0.5, N)
    ch.append(r2(q))                                      # Q
    ch.append(near_bound_column(yy))                      # S
    return y, ch


def near_bound_column(yy):
    """y + noise whose Pearson probability (28 degrees of freedom) lies just above 0.10, within
    the 0.0004 by which 29 degrees of freedom would lower it: the two-tailed test at 90%
    tells the degrees of freedom apart."""
    g = np.random.RandomState(1234)
    while True:
        x = r2(np.concatenate([yy, np.zeros(NV - N)]) + g.normal(0.0, 3.1, NV))
        r = float(np.corrcoef(x[:N].astype(np.float64), yy)[0, 1])
        if 0.10005 < t_prob(r, N) < 0.10035:
            return x


# ---- transcriptions ---------------------------------------------------------------------

def probst_t(t, nu):
    """Two-tailed t probability as probst(2, t, nu, 0) forms it (F = t^2 with 1 and nu)."""
    f = np.float32
    t = f(t)
    if math.isnan(t) or nu <= 0 or t == 0:
        return 1.0
    F = float(t) * float(t)
    if math.isinf(F):
        return 0.0
    v1, v2 = 1.0, float(nu)
    inv = F < 1.0
    if inv:
        F = 1.0 / F
        v1, v2 = v2, v1
    a = 2.0 / (9.0 * v1)
    b = 2.0 / (9.0 * v2)
    third, two3 = float(f(1) / f(3)), float(f(2) / f(3))
    # z keeps its sign; a negative z has the upper tail 1 - Q(|z|)
    z = ((1.0 - b) * F ** third - 1.0 + a) / math.sqrt(abs(b * F ** two3 + a))
    if v2 <= 3:
        z = z * (1.0 + 0.08 * z ** 4 / v2 ** 3)
    za = abs(z)
    e = -za * za / 2.0
    if e < -124.0:
        q = 0.0
    else:
        tt = 1.0 / (1.0 + 0.2316419 * za)
        q = 0.3989423 * math.exp(e) * tt * (0.3193815 + tt * (-0.3565638 + tt * (
            1.781478 + tt * (-1.821256 + tt * 1.330274))))
    if z < 0:
        q = 1.0 - q
    return 1.0 - q if inv else q


def t_prob(r, n):
    if r is None or math.isnan(r):
        return 1.0
    q = 1.0 - r * r
    if q <= 0.0:
        return 0.0
    return probst_t(r / math.sqrt(q / (n - 2)), n - 2)


def median(v):
    s = np.sort(v)
    n = len(s)
    return s[(n - 1) // 2] if n % 2 else 0.5 * (s[n // 2 - 1] + s[n // 2])


def biwgt(x):
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    m = median(x)
    mad = median(np.abs(x - m))
    if mad <= 1e-4:
        return m, mad

    def step(c):
        d = x - c
        u = d / (6 * mad)
        w = d / (9 * mad)
        iu = np.abs(u) < 1
        iw = np.abs(w) < 1
        a = np.sum(d[iu] * (1 - u[iu] ** 2) ** 2)
        b = np.sum((1 - u[iu] ** 2) ** 2)
        p = np.sum(d[iw] ** 2 * (1 - w[iw] ** 2) ** 4)
        q = np.sum((1 - w[iw] ** 2) * (1 - 5 * w[iw] ** 2))
        return c + a / b, n / math.sqrt(n - 1) * math.sqrt(p) / abs(q)

    loc, sc = step(m)
    for _ in range(10):
        loc, sc = step(loc)
    return loc, sc


def robust_r(x, y):
    """None where a biweight scale is 0 (the routine's failure value)."""
    _, sx = biwgt(x)
    _, sy = biwgt(y)
    if sx == 0 or sy == 0:
        return None
    _, sp = biwgt(x / sx + y / sy)
    _, sm = biwgt(x / sx - y / sy)
    return (sp * sp - sm * sm) / (sp * sp + sm * sm)


def prewhiten_ar1(x):
    """Burg AR(1) over the whole segment, backcast residuals, centred."""
    x = np.asarray(x, dtype=np.float64)
    d = x - x.mean()
    w1, w2 = d[:-1], d[1:]
    phi = 2 * np.sum(w1 * w2) / np.sum(w1 * w1 + w2 * w2)
    z = d - d.mean()
    e = np.empty_like(z)
    e[0] = z[0] - phi * (phi * z[0])
    e[1:] = z[1:] - phi * z[:-1]
    return e - e.mean()


def correlations(x, y):
    """(r, p) for Pearson, Spearman, robust; r None when undefined."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    n = len(x)
    if np.all(x == x[0]) or np.all(y == y[0]):
        return [(None, 1.0)] * 3
    rp = float(np.corrcoef(x, y)[0, 1])
    rs = float(stats.spearmanr(x, y).correlation)
    q = (1 - rs) * (1 + rs)
    ps = 0.0 if q <= 0 else probst_t(rs * math.sqrt((n - 2) / q), n - 2)
    rr = robust_r(x, y)
    # The transcription of probst stays within 0.01 of the exact t tail for every |t|.
    for r in (rp, rr):
        if r is not None and abs(r) < 0.999:
            tv = r / math.sqrt((1 - r * r) / (n - 2))
            assert abs(t_prob(r, n) - 2 * stats.t.sf(abs(tv), n - 2)) < 0.01
    return [(rp, t_prob(rp, n)), (rs, ps), (rr, t_prob(rr, n))]


# ---- screening transcription ------------------------------------------------------------

MARGIN = 4e-5


def examined(nlag, l):
    return l < nlag if nlag > 0 else l == -nlag - 1


def screen(y, ch, ids, nlag, ntail, level0, armod):
    a = abs(nlag)
    yy = np.asarray(y, dtype=np.float64)
    if armod == -1:
        yy = prewhiten_ar1(yy)
    corr = []   # per chronology: 3 lags x 3 (r or None), 0 where not examined
    prob = []
    for c in ids:
        rows_r, rows_p = [], []
        for l in range(3):
            if l < a and examined(nlag, l):
                x = np.asarray(ch[c][l:l + N], dtype=np.float64)
                if armod == -1 and not np.all(x == x[0]):
                    x = prewhiten_ar1(x)
                cp = correlations(x, yy)
            else:
                cp = [(0.0, 1.0)] * 3
            for r, p in cp:
                if abs(ntail) == 1:
                    p = 0.5 * p
                    rv = -9.99 if r is None else r
                    if (ntail == 1 and rv < 0) or (ntail == -1 and rv >= 0):
                        p = 1.0
                rows_r.append(r)
                rows_p.append(p)
        corr.append(rows_r)
        prob.append(rows_p)

    levels = []
    level = level0
    theta = abs(level0) / 100.0
    while True:
        pmax = 1.0 - level / 100.0
        kept, means, flags = [], [], []
        for k in range(len(ids)):
            fl = ['_'] * 9
            for l in range(a):
                if not examined(nlag, l):
                    continue
                allp = True
                for q in range(3):
                    r, p = corr[k][3 * l + q], prob[k][3 * l + q]
                    if r is None:
                        ok = False
                    elif level0 >= 0:
                        assert p == 1.0 or abs(p - pmax) > MARGIN, (ids, k, l, q, p, pmax)
                        ok = p < pmax
                    else:
                        assert abs(abs(r) - theta) > MARGIN
                        ok = {2: abs(r) >= theta, 1: r >= theta, -1: r <= -theta}.get(ntail, False)
                    fl[3 * l + q] = '*' if ok else ' '
                    allp = allp and ok
                if allp:
                    kept.append(k * a + l + 1)
                    means.append(sum(corr[k][3 * l:3 * l + 3]) / 3.0)
            flags.append(''.join(fl))
        levels.append((level, len(kept), flags))
        if not kept and level > 4:
            level -= 5
            continue
        break
    return corr, levels, kept, means


# ---- output -----------------------------------------------------------------------------

def cf(v):
    return "%.2ff" % (float(v) + 0.0)


def cv(v):
    return "%.7ff" % v


CASES = [
    # what, chronologies (0-based), nlag, ntail, screen, armod
    ("two tails at 90%", range(9), 1, 2, 90, 0),
    ("positive tail at 90%: negative correlations never pass", range(9), 1, 1, 90, 0),
    ("negative tail at 90%", range(9), 1, -1, 90, 0),
    ("two tails at 95%", range(9), 1, 2, 95, 0),
    ("positive tail at 95%", range(9), 1, 1, 95, 0),
    ("two tails at level 0: every defined probability below 1 passes", range(9), 1, 2, 0, 0),
    ("threshold 0.30, two tails", range(9), 1, 2, -30, 0),
    ("threshold 0.30, positive tail", range(9), 1, 1, -30, 0),
    ("threshold 0.30, negative tail: robust failure -9.99 is no correlation", range(9), 1, -1,
     -30, 0),
    ("negative tail at 40%: halved failures (0.5) are not probabilities", range(9), 1, -1, 40, 0),
    ("threshold 0.30 with tail 0 passes nothing, tried once", range(9), 1, 0, -30, 0),
    ("AR(1) prewhitening, two tails at 90%", range(9), 1, 2, 90, -1),
    ("AR(1) prewhitening, negative tail at 90%", range(9), 1, -1, 90, -1),
    ("relaxing from 95 until the noise column passes", [2, 3], 1, 2, 95, 0),
    ("relaxing from 95 to 0, nothing passes one positive tail", [1], 1, 1, 95, 0),
    ("relaxing from 97 to 2", [1, 3], 1, 1, 97, 0),
    ("relaxing: constant and tied columns never pass the negative tail", [3, 4], 1, -1, 95, 0),
    ("a Pearson probability just above 0.10: fails at 90%, passes at 85%", [11], 1, 2, 90, 0),
    ("NLAG 3: every lag a candidate", [9, 10], 3, 2, 90, 0),
    ("NLAG -3: only lag t+2", [9, 10], -3, 2, 90, 0),
    ("NLAG 2", [9, 10], 2, 2, 90, 0),
    ("NLAG -2: only lag t+1", [9, 10], -2, 2, 90, 0),
    ("NLAG -1", [9, 10], -1, 2, 90, 0),
]


def main():
    y, ch = make_data(SEED)
    results = [screen(y, ch, list(ids), *rest) for _, ids, *rest in CASES]
    # The fixture tells the intended story.
    by = {c[0]: r for c, r in zip(CASES, results)}
    assert by["two tails at 90%"][2][:2] == [1, 2]
    assert by["positive tail at 90%: negative correlations never pass"][2][0] == 1
    assert by["negative tail at 90%"][2] == [2]
    assert by["threshold 0.30, negative tail: robust failure -9.99 is no correlation"][2] == [2]
    assert by["negative tail at 40%: halved failures (0.5) are not probabilities"][2][0] == 2
    assert 4 not in by["negative tail at 40%: halved failures (0.5) are not probabilities"][2]
    assert 5 not in by["negative tail at 40%: halved failures (0.5) are not probabilities"][2]
    assert by["NLAG 3: every lag a candidate"][2] == [3, 4]
    assert by["NLAG -3: only lag t+2"][2] == [3]
    assert len(by["relaxing from 95 until the noise column passes"][1]) > 5
    assert len(by["relaxing from 95 to 0, nothing passes one positive tail"][1]) == 20
    # some graded column passes one test and fails another (the flags tell them apart)
    assert any(" " in f[:3] and "*" in f[:3] for f in by["two tails at 90%"][1][0][2][5:9])

    print("// BEGIN fixture (screen_oracle.py)")
    print("const float fix_y[%d] = {%s};" % (N, ", ".join(cf(v) for v in y)))
    print("const float fix_chron[%d][%d] = {" % (len(ch), NV))
    for c in ch:
        print("    {%s}," % ", ".join(cf(v) for v in c))
    print("};")
    print("// END fixture")
    print("// BEGIN cases (screen_oracle.py)")
    for (what, ids, nlag, ntail, lev, armod), (corr, levels, kept, means) in zip(CASES, results):
        print("    {\"%s\"," % what)
        print("     {%s}, %d, %d, %d, %d," % (", ".join(str(i + 1) for i in ids), nlag, ntail,
                                              lev, armod))
        print("     {%s}," % ", ".join(
            "{%s}" % ", ".join("nan_" if r is None else cv(r) for r in row) for row in corr))
        print("     {%s}," % ", ".join(
            "{%d, %d, {%s}}" % (lv, kk, ", ".join('"%s"' % f for f in fl))
            for lv, kk, fl in levels))
        print("     {%s}, {%s}}," % (", ".join(str(k) for k in kept),
                                     ", ".join(cv(m) for m in means)))
    print("// END cases")


if __name__ == "__main__":
    main()
