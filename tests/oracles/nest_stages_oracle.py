"""Reference values of the nest stages: prediction-interval half-width and extrapolation
limit (closed forms, float32 as the program forms them), the one-tailed probability of a
verification r squared that decides its "NaN" coding (scipy's t distribution), and a small
nest through principal component regression in numpy (eigh, correlations, the t order rule,
hat matrix, scaling to the climate).
    python3 nest_stages_oracle.py
"""
import numpy as np
from scipy import stats

f = np.float32
print("PREDINT 1.64 * rmse * sqrt(1 + leverage)")
for rmse, lev in [(0.5, 0.21), (12.3456, 0.0), (2.0, 3.0), (0.75, 0.0625)]:
    v = f(1.64) * f(rmse) * np.sqrt(f(1.0) + f(lev))
    print(f"  {{{rmse}f, {lev}f, {v!r}f}},  // exact {1.64 * rmse * np.sqrt(1 + lev):.9g}")
print("EXTRAP 2 (K + 1) / n")
for K, n in [(3, 50), (1, 30), (5, 7), (10, 100)]:
    v = f(2.0) * f(K + 1) / f(n)
    print(f"  {{{K}, {n}, {v!r}f}},  // exact {2 * (K + 1) / n:.9g}")
print("VRSQ coding: P = one-tailed t probability of r = sqrt(VRSQ) over NYV years")
for vrsq, nyv in [(0.04, 30), (0.05, 30), (0.07, 30), (0.30, 30), (0.15, 12)]:
    r = np.sqrt(vrsq)
    t = r / np.sqrt((1 - r * r) / (nyv - 2))
    p = stats.t.sf(t, nyv - 2)
    print(f"  VRSQ {vrsq} NYV {nyv}: t = {t:.4f}, P = {p:.4f} -> {'NaN' if p >= 0.1 else 'kept'}")

# ---- a small nest through calibration, verification and acceptance -------------------
# Nest 1901-1912 (N = 12) of m = 3 predictors, calibration 1905-1912 (n = 8), verification
# 1901-1904; no weighting, order rule 1 (the last step with |t| >= 1), no backtracking, no
# AR modelling, SCALE 2. Values are numerators of 1/1024. The reconstruction of order K is
# sum r_c * score_c over the entered components; calibrated and scaled to the climate's
# calibration mean and s.d. it is (R - mean R) / sd R * sd y + mean y over those years.
rng = np.random.default_rng(12)  # a seed giving two candidates entered in reverse order
N, m, n, o = 12, 3, 8, 4
c1 = rng.integers(-1024, 1024, N)
c2 = rng.integers(-1024, 1024, N)
raw = np.array([c1 + rng.integers(-400, 400, N) + 2048, c2 + rng.integers(-400, 400, N) + 2048,
                c1 - c2 + rng.integers(-400, 400, N) + 2048]).T
clim = c1 + 3 * c2 + rng.integers(-600, 600, N) + 8192
print("nest fixture: raw (row = year, numerators of 1/1024)")
for row in raw:
    print("  ", ", ".join(str(int(v)) for v in row) + ",")
print("climate:", ", ".join(str(int(v)) for v in clim))
X = raw / 1024.0
y = clim / 1024.0
cal = slice(o, o + n)
mu = X[cal].mean(axis=0)
sd = X[cal].std(axis=0)                      # population s.d., as corrmat
Z = (X - mu) / sd
R = Z[cal].T @ Z[cal] / n
lam, V = np.linalg.eigh(R)
idx = np.argsort(lam)[::-1]
lam, V = lam[idx], V[:, idx]
k = min(m, n - 1)
raw_scores = Z @ V[:, :k]
scores = raw_scores / np.sqrt(lam[:k])
e = lam[:k] / lam[:k].mean()
p = int((e >= 1.0).sum())
ys = (y - y[cal].mean()) / y[cal].std(ddof=1)
r = np.array([np.corrcoef(scores[cal, i], ys[cal])[0, 1] for i in range(p)])
entry = np.argsort(-(r * r), kind="stable")
K = p
tvals = [r[c] / np.sqrt((1 - r[c] ** 2) / (n - 2)) for c in entry]
sel = [j + 1 for j, t in enumerate(tvals) if abs(t) >= 1.0]
K = sel[-1] if sel else p
print("eigenvalues", lam, "p", p, "entry", entry + 1, "t", tvals, "order", K)
Rk = sum(r[c] * scores[:, c] for c in entry[:K])
final = (Rk - Rk[cal].mean()) / Rk[cal].std(ddof=1) * y[cal].std(ddof=1) + y[cal].mean()
print("final reconstruction:", ", ".join(f"{v:.6f}f" for v in final))
Xs = raw_scores[:, entry[:K]]
H = Xs @ np.linalg.inv(Xs[cal].T @ Xs[cal]) @ Xs.T
print("leverage:", ", ".join(f"{v:.6f}f" for v in np.diag(H)))
crsq = np.corrcoef(final[cal], y[cal])[0, 1] ** 2
print("CRSQ", f"{crsq:.6f}")
