#!/usr/bin/env python3
"""Reference values for tests/stats/crout_test.cpp (crout, lusolv, hatmat).

Run with a Python that has numpy (Debian python3-numpy):  python3 crout_oracle.py
It prints C++ initialisers that are pasted into the test.

- crout: numpy.linalg.inv and numpy.linalg.det (LAPACK getrf/getri) of the float32 matrix in
  double precision.
- lusolv: numpy.linalg.solve.
- hatmat: the leverages diag(X solve(Xc'Xc, X')) with Xc the calibration rows of X (R's hat()
  agrees only when the nest period is the calibration period, so it is not used here).
"""
import numpy as np

F = np.float32


def dl(x):
    return repr(float(x))


def cpp_rows(a):
    return "{" + ", ".join("{" + ", ".join(dl(v) for v in row) + "}" for row in a) + "}"


def main():
    # crout: a 4 by 4 matrix whose rows need interchanges and scaling
    a = np.array([[0.5, 2.0, -1.0, 3.0],
                  [4.0, 0.25, 1.5, -2.0],
                  [-1.0, 3.5, 0.0, 1.0],
                  [2.0, -1.0, 6.0, 0.5]], dtype=F).astype(np.float64)
    print("// crout 4 x 4: inverse (rows) and determinant")
    print("const double inv4[4][4] = " + cpp_rows(np.linalg.inv(a)) + ";")
    print("const double det4 = " + dl(np.linalg.det(a)) + ";")

    # lusolv: the right-hand side starts with zeros (the forward substitution skips them)
    b = np.array([0.0, 0.0, 1.0, -2.0])
    print("const double solve4[4] = {" + ", ".join(dl(v) for v in np.linalg.solve(a, b)) + "};")

    # hatmat: 10 years, 3 components, calibration rows 3..8 (o = 2, n = 6); year 10 lies
    # far outside the calibration data
    x = np.array([[0.3, -1.2, 0.5], [1.1, 0.4, -0.7], [-0.8, 0.9, 0.2], [1.5, -0.3, 1.0],
                  [-1.2, -1.1, -0.4], [0.6, 1.3, -1.5], [0.2, -0.6, 0.9], [-0.4, 0.8, 0.3],
                  [0.9, 0.1, -0.2], [4.0, -3.5, 2.5]], dtype=F).astype(np.float64)
    xc = x[2:8]
    lev = np.einsum("ij,ji->i", x, np.linalg.solve(xc.T @ xc, x.T))
    print("// hatmat: leverages of the 10 years")
    print("const double lev10[10] = {" + ", ".join(dl(v) for v in lev) + "};")


if __name__ == "__main__":
    main()
