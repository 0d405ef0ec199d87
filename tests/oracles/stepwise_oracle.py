#!/usr/bin/python3
"""Reference values for the stepwise component regression (tests/stats/stepwise_test.cpp).

Run: /usr/bin/python3 tests/oracles/stepwise_oracle.py

An independent transcription, with numpy in single precision, of the leave-one-out
cross-validation of a regression on orthogonal predictors (cvpcr below: each left-out year
is estimated by the sum over the columns of its score times the column's correlation with y
over the other years) and of the step statistics and the model-order rules. The weights and
their errors are taken in double precision as V[:, sel] @ (r / sqrt(lambda)). The step lines
are formatted as Fortran F edit descriptors write them (the exact binary value rounded to
the field).
"""
import numpy as np

f32 = np.float32
rng = np.random.default_rng(20240607)

# ---- fixture ---------------------------------------------------------------------------
n, p, m, k = 30, 4, 5, 5
Xc = np.round(rng.standard_normal((n, p)), 3).astype(f32)
yc = np.round(0.6 * Xc[:, 0] - 0.3 * Xc[:, 1] + 0.2 * Xc[:, 3]
              + 0.7 * rng.standard_normal(n), 3).astype(f32)
Q, _ = np.linalg.qr(rng.standard_normal((m, m)))
V = np.round(Q, 6).astype(f32)
lam = np.array([2.1, 1.3, 0.8, 0.5, 0.3], dtype=f32)
entry = [2, 1, 4, 3]                          # component entered at step j
corr = {2: 0.55, 1: -0.25, 4: 0.12, 3: 0.20}  # correlation of component c, so the steps
                                              # see 0.55, -0.25, 0.12, 0.20


def seqsum(v):
    s = f32(0)
    for a in v:
        s = f32(s + f32(a))
    return s


def meansd(v, kk):
    v64 = np.asarray(v, dtype=np.float64)
    mean = v64.sum() / len(v)
    sd = np.sqrt(((v64 - mean) ** 2).sum() / (len(v) - 1 - kk))
    return f32(mean), f32(sd)


def corr_of(x, y):
    nn = f32(len(x))
    xb = f32(seqsum(x) / nn)
    yb = f32(seqsum(y) / nn)
    dx = (x - xb).astype(f32)
    dy = (y - yb).astype(f32)
    sxx, syy, sxy = seqsum(dx * dx), seqsum(dy * dy), seqsum(dx * dy)
    return f32(sxy / np.sqrt(f32(syy * sxx)))


def re_of(obs, est, c):
    d = obs.astype(np.float64) - c
    return 1.0 - ((obs.astype(np.float64) - est) ** 2).sum() / (d ** 2).sum()


def cvpcr(X, y, j, kk):
    nn = len(y)
    est = np.zeros(nn, dtype=f32)
    ybar = f32(0)
    for o in range(nn):
        ybar = f32(ybar + y[o])
        keep = [i for i in range(nn) if i != o]
        ys = y[keep].astype(f32)
        mu, sd = meansd(ys, kk)
        ys = ((ys - mu) / sd).astype(f32)
        e = f32(0)
        for col in range(j):
            xs = X[keep, col].astype(f32)
            mu, sd = meansd(xs, kk)
            xs = ((xs - mu) / sd).astype(f32)
            e = f32(e + f32(X[o, col] * corr_of(xs, ys)))
        est[o] = e
    ybar = f32(ybar / f32(nn))
    return re_of(y, est.astype(np.float64), float(ybar))


def ffmt(v, w, d):
    s = f"{float(v):{w}.{d}f}"
    return "*" * w if len(s) > w else s


def ordsel(rule, corr, entry, nn, pp, with_lines=True):
    """Step lines, order and cumulative fraction."""
    order, cum = 0, f32(0)
    mx = [f32(0)] * 3
    mn = [f32(0)] * 2
    lines = []
    slam = seqsum(lam[:k])
    for j in range(1, pp + 1):
        fl = [" "] * 7
        c = entry[j - 1]
        r = f32(corr[c])
        t = f32(r / np.sqrt(f32(f32(1 - r * r) / f32(nn - 2))))
        if abs(t) >= 1:
            fl[0] = "*"
            if rule == 1:
                order = j
        rsq = f32(r * r)
        cum = f32(cum + rsq)
        # F probability from scipy's exact F distribution: only its side of 0.05 is used,
        # and the fixture keeps every F far from that boundary.
        from scipy.stats import f as fdist
        dfe = nn - j - 1
        F = (float(cum) / j) / ((1 - float(cum)) / dfe)
        if fdist.sf(F, j, dfe) < 0.05:
            fl[1] = "*"
        arsq = f32(1 - f32(f32(1 - cum) * f32(nn - 1)) / f32(dfe))
        ere = f32(arsq - f32(f32(j) / f32(nn + 1)) * f32(1 - arsq))
        cv = f32(cvpcr(Xc, yc, j, 1))
        for i, v in enumerate((arsq, ere, cv)):
            if v > mx[i]:
                mx[i] = v
                fl[2 + i] = "*"
        lnres = f32(np.log(f32(1 - cum)))
        aic = f32(f32(nn) * lnres + f32(2 * (j + 1)))
        bic = f32(f32(nn) * lnres + f32(f32(j + 1) * f32(np.log(f32(nn)))))
        for i, v in enumerate((aic, bic)):
            if v < mn[i]:
                mn[i] = v
                fl[5 + i] = "*"
                if rule == 2 + i:
                    order = j
        if j == pp and order == 0:
            order = pp
            fl[5] = "*"
        pcvar = f32(f32(100 * lam[c - 1]) / slam)
        lines.append(f"{j:4d}{c:5d}" + ffmt(pcvar, 9, 1) + ffmt(r, 8, 3) + ffmt(t, 8, 2) + fl[0]
                     + ffmt(rsq, 7, 3) + ffmt(cum, 7, 3) + fl[1] + ffmt(arsq, 7, 3) + fl[2]
                     + ffmt(ere, 7, 3) + fl[3] + ffmt(cv, 7, 3) + fl[4] + ffmt(aic, 8, 2)
                     + fl[5] + ffmt(bic, 8, 2) + fl[6])
    lines.append("")
    lines.append(f"  SELECTED REGRESSION MODEL ORDER: {order:2d}     PERCENT VARIANCE EXPLAINED: "
                 + ffmt(f32(100 * cum), 5, 1) + " PERCENT")
    return order, cum, lines


def cpp_floats(name, a, per=8):
    vals = [f"{float(v):.9g}f" for v in np.ravel(a, order="F")]
    rows = [", ".join(vals[i:i + per]) for i in range(0, len(vals), per)]
    return f"const std::vector<float> {name} = {{\n    " + ",\n    ".join(rows) + "};"


print(cpp_floats("xc_data", Xc))
print(cpp_floats("yc_data", yc))
print(cpp_floats("v_data", V, 5))

print("\n// cvpcr RE, k = 1 and k = 0, j = 1..4")
for kk in (1, 0):
    print(kk, [f"{cvpcr(Xc, yc, j, kk):.9g}" for j in range(1, p + 1)])

for rule in (1, 2, 3, 5):
    order, cum, lines = ordsel(rule, corr, entry, n, p)
    print(f"\n// rule {rule}: order {order}, cum {float(cum):.9g}")
    if rule == 1:
        for l in lines:
            print(f'      "{l}",')
    sel = entry[:order]
    r = np.array([corr[c] for c in sel], dtype=np.float64)
    Vs = V[:, [c - 1 for c in sel]].astype(np.float64)
    sl = np.sqrt(lam[[c - 1 for c in sel]].astype(np.float64))
    se = np.sqrt((1 - float(cum)) / (n - order - 1))
    print("w", [f"{v:.9g}" for v in Vs @ (r / sl)])
    print("e", [f"{v:.9g}" for v in se * (Vs ** 2) @ (1 / sl)])

small = {1: 0.05, 2: 0.04}
order, cum, lines = ordsel(2, small, [1, 2], n, 2)
print(f"\n// no minimum: order {order}")
for l in lines:
    print(f'      "{l}",')
