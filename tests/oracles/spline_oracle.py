#!/usr/bin/python3
"""Reference values for tests/stats/splines_test.cpp.

The 50%-response spline of period P is the cubic smoothing spline of equally spaced data
with penalty lam = (2 + cos w) / (12 (1 - cos w)^2), w = 2 pi / P, fitted here with
scipy.interpolate.make_smoothing_spline. Series are multiples of 1/1024 (exact in single
precision); the tests hold the integer numerators.
Run: /usr/bin/python3 tests/oracles/spline_oracle.py
"""
import numpy as np
from scipy.interpolate import make_smoothing_spline


def lam_of(period):
    c = np.cos(2 * np.pi / period)
    return (2 + c) / (12 * (1 - c) ** 2)


def spline(y, period):
    t = np.arange(len(y), dtype=float)
    y = np.asarray(y, dtype=float)
    if len(y) < 5:  # make_smoothing_spline of this scipy fails below 5 points
        return spline_dense(y, period)
    return make_smoothing_spline(t, y, lam=lam_of(period))(t)


def spline_dense(y, period):
    """Reinsch's penalised solution for unit spacing, solved densely:
    g = y - lam Q (R + lam Q'Q)^-1 Q'y, Q the n x (n-2) second-difference matrix and
    R = tridiag(1/6, 2/3, 1/6)."""
    n = len(y)
    lam = lam_of(period)
    Q = np.zeros((n, n - 2))
    for j in range(n - 2):
        Q[j:j + 3, j] = (1.0, -2.0, 1.0)
    R = np.diag(np.full(n - 2, 2 / 3)) + np.diag(np.full(n - 3, 1 / 6), 1) + \
        np.diag(np.full(n - 3, 1 / 6), -1)
    return y - lam * Q @ np.linalg.solve(R + lam * Q.T @ Q, Q.T @ y)


def q1024(x):
    return np.round(np.asarray(x) * 1024) / 1024


def nums(x):
    return ", ".join(str(int(v)) for v in np.round(np.asarray(x) * 1024))


def vals(x):
    return ", ".join("%.9g" % v for v in x)


# The dense solution and scipy agree where both apply.
_y = np.sin(np.arange(12.0)) + np.arange(12.0) / 4
assert np.allclose(spline_dense(_y, 7), spline(_y, 7), atol=1e-9)

rng = np.random.default_rng(7)
t60 = np.arange(60)
S60 = q1024(0.8 * np.sin(2 * np.pi * t60 / 23) + 0.02 * t60 + rng.normal(0, 0.5, 60))
S10 = q1024(rng.normal(0, 1, 10))
S4 = np.array([1.0, 3.0, 2.0, 5.0])

print("// SPLINE cases: series numerators, period, smooth")
for name, s, p in (("S60", S60, 20), ("S60", S60, 5), ("S10", S10, 4), ("S4", S4, 10)):
    print(f"{name} period {p}\n  series {{{nums(s)}}}\n  smooth {{{vals(spline(s, p))}}}")


def stabsp_ref(x, counts, period):
    x = np.asarray(x, dtype=float)
    n = len(x)
    rep = counts > 3
    c = int(rep.sum())
    if c > n // 3:
        tm, ts = x[rep].mean(), x[rep].std(ddof=1)
    else:
        tm, ts = x.mean(), x.std(ddof=1)
    d = x - tm
    sm = spline(np.abs(d), period)
    bad = np.nonzero(~(sm > 0))[0]
    if len(bad):
        return None, int(bad[0]) + 1, sm
    v = np.where(d >= 0, 1.0, -1.0) * np.abs(d) / sm
    out = tm + ts * (v - v.mean()) / v.std(ddof=1)
    return out, 0, sm


# Heteroscedastic series: the spread grows over time.
t40 = np.arange(40)
V40 = q1024(5 + (0.3 + 0.05 * t40) * rng.normal(0, 1, 40))
cnt_rep = np.where(t40 >= 26, 5, 2)   # 14 well-replicated years > 40/3 = 13
cnt_all = np.where(t40 >= 27, 5, 2)   # 13 well-replicated years, not more than 13
print(f"// stabsp V40 period 30\n  series {{{nums(V40)}}}")
for name, cnt in (("counts>3 from row 27 (14 years)", cnt_rep),
                  ("counts>3 from row 28 (13 years)", cnt_all)):
    out, status, sm = stabsp_ref(V40, cnt, 30)
    print(f"  {name}: status {status}\n  smooth {{{vals(sm)}}}\n  result {{{vals(out)}}}")

# Bumps at both ends around a zero mean: the spline of the absolute deviations dips below
# zero in between.
bumps = np.zeros(30)
bumps[0:3] = (50, 100, 50)
bumps[27:30] = (-50, -100, -50)
out, status, sm = stabsp_ref(bumps, np.full(30, 5), 10)
print(f"// stabsp bumps at rows 1-3 and 28-30, period 10: status {status}, "
      f"smooth there {sm[status - 1]:.6g}, before {sm[status - 2]:.6g}")
