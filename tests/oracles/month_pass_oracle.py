#!/usr/bin/env python3
"""Reference values of the nest head (tests/driver/month_pass_test.cpp), by numpy.

Reads tests/fixtures/month_pass/nest_head.txt (values taken as float32, as the program
holds them, then computed in float64). Nest 1910-1960, calibration 1946-1960 (15 years):
the predictors are the kept columns that start in or before 1910, in column order (20).
Each predictor over the nest years is standardised with its calibration mean and population
standard deviation; with WGT != 0 it is multiplied by max(|r|^WGT, 0.01) and re-centred
over the nest years. The eigenvalues are those of the cross-product matrix (over n) of the
standardised (and weighted) calibration block. Prints C++ initialisers for the test.
Run from the repository root: /usr/bin/python3 tests/oracles/month_pass_oracle.py
"""
import numpy as np

with open("tests/fixtures/month_pass/nest_head.txt") as f:
    tok = f.read().split("\n")
ncols, y0, y1 = map(int, tok[0].split())
pos = 1
cols = []
for _ in range(ncols):
    fy, ly, r = tok[pos].split()
    fy, ly = int(fy), int(ly)
    vals = np.array([np.float32(v) for v in tok[pos + 1:pos + 1 + ly - fy + 1]], dtype=np.float64)
    pos += 1 + ly - fy + 1
    cols.append((fy, ly, float(np.float32(r)), vals))

F, L, C0, C1 = 1910, 1960, 1946, 1960
preds = [c for c in cols if c[0] <= F]
print(f"// predictors: {len(preds)}, k = {min(len(preds), C1 - C0)}")
for wgt in (1.0, 0.0):
    rows, eig_in = [], []
    for fy, ly, r, v in preds:
        x = v[F - fy:L - fy + 1]
        c = v[C0 - fy:C1 - fy + 1]
        mean, sd = c.mean(), c.std()
        z = (x - mean) / sd
        zc = (c - mean) / sd
        if wgt != 0.0:
            w = max(abs(r) ** wgt, 0.01)
            z = z * w
            z = z - z.mean()
            zc = zc * w
        eig_in.append(zc)
        rows.append((mean, sd, z[0], z[len(z) // 2], z[-1]))
    X = np.array(eig_in).T
    R = X.T @ X / X.shape[0]
    ev = np.sort(np.linalg.eigvalsh(R))[::-1]
    print(f"// WGT {wgt}: mean, sd, value in 1910, 1935, 1960")
    for row in rows:
        print("{" + ", ".join(f"{v:.7g}" for v in row) + "},")
    print("// eigenvalues 1..5 and the sum of all")
    print("{" + ", ".join(f"{v:.7g}" for v in ev[:5]) + f"}}, {ev.sum():.7g}")
