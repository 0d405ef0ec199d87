#!/usr/bin/env python3
"""Reference values for tests/stats/components_test.cpp (htdql, pcaeig, eigsgn, corrmat).

Run with a Python that has numpy (Debian python3-numpy):  python3 eigen_oracle.py
It prints C++ initialisers that are pasted into the test.

Two oracles:
1. numpy.linalg.eigh (LAPACK dsyevd in double precision) on the float32 matrix: eigenvalues
   sorted descending, the columns oriented by the sign rule (the larger sum of squares of
   one sign made positive). Our single-precision solver must agree within c * m * eps.
2. An independent, literal float32 transcription of the published Householder
   tridiagonalisation and QL algorithm (Wilkinson and Reinsch, tred2 and tql2, with the
   tolerances 2^-100 and 2^-24, the 30-iteration limit and the descending sort in which a
   later equal value takes the place of the running largest). Every operation is rounded to
   float32 as numpy float32 scalars do, in the order the published algorithm gives, so the
   C++ routine, whatever it does for speed, must reproduce it bit for bit.
And for corrmat: numpy.corrcoef, weighted as outer(w, w) * cor with the 0.01 floor.
"""
import numpy as np

F = np.float32


def htdql_literal(a):
    """Literal float32 tred2 + tql2 + sort. a: n x n float32 (lower triangle read).
    Returns (d, z) or None on failure."""
    n = a.shape[0]
    z = [[F(0)] * (n + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        for j in range(1, i + 1):
            z[i][j] = F(a[i - 1, j - 1])
    d = [F(0)] * (n + 1)
    e = [F(0)] * (n + 1)
    tol = F(2.0 ** -100)
    eps = F(2.0 ** -24)
    for i in range(n, 1, -1):
        l = i - 2
        f = z[i][i - 1]
        g = F(0)
        for k in range(1, l + 1):
            g = F(g + F(z[i][k] * z[i][k]))
        h = F(g + F(f * f))
        if g <= tol:
            e[i] = f
            h = F(0)
        else:
            l = l + 1
            g = F(-np.sqrt(h)) if f >= 0 else F(np.sqrt(h))
            e[i] = g
            h = F(h - F(f * g))
            z[i][i - 1] = F(f - g)
            f = F(0)
            for j in range(1, l + 1):
                z[j][i] = F(z[i][j] / h)
                g = F(0)
                for k in range(1, j + 1):
                    g = F(g + F(z[j][k] * z[i][k]))
                for k in range(j + 1, l + 1):
                    g = F(g + F(z[k][j] * z[i][k]))
                e[j] = F(g / h)
                f = F(f + F(g * z[j][i]))
            hh = F(f / F(h + h))
            for j in range(1, l + 1):
                f = z[i][j]
                g = F(e[j] - F(hh * f))
                e[j] = g
                for k in range(1, j + 1):
                    z[j][k] = F(F(z[j][k] - F(f * e[k])) - F(g * z[i][k]))
        d[i] = h
    d[1] = F(0)
    e[1] = F(0)
    for i in range(1, n + 1):
        l = i - 1
        if d[i] != 0:
            for j in range(1, l + 1):
                g = F(0)
                for k in range(1, l + 1):
                    g = F(g + F(z[i][k] * z[k][j]))
                for k in range(1, l + 1):
                    z[k][j] = F(z[k][j] - F(g * z[k][i]))
        d[i] = z[i][i]
        z[i][i] = F(1)
        for j in range(1, l + 1):
            z[i][j] = F(0)
            z[j][i] = F(0)
    # tql2
    for i in range(2, n + 1):
        e[i - 1] = e[i]
    e[n] = F(0)
    b = F(0)
    f = F(0)
    for l in range(1, n + 1):
        j = 0
        h = F(eps * F(abs(d[l]) + abs(e[l])))
        if b < h:
            b = h
        m = l
        while m < n and not (abs(e[m]) <= b):
            m += 1
        if m > l:
            while True:
                if j == 30:
                    return None
                j += 1
                g = d[l]
                p = F(F(d[l + 1] - g) / F(F(2) * e[l]))
                r = F(np.sqrt(F(F(p * p) + F(1))))
                d[l] = F(e[l] / (F(p - r) if p < 0 else F(p + r)))
                h = F(g - d[l])
                for i in range(l + 1, n + 1):
                    d[i] = F(d[i] - h)
                f = F(f + h)
                p = d[m]
                c = F(1)
                s = F(0)
                for i in range(m - 1, l - 1, -1):
                    g = F(c * e[i])
                    h = F(c * p)
                    if abs(p) >= abs(e[i]):
                        c = F(e[i] / p)
                        r = F(np.sqrt(F(F(c * c) + F(1))))
                        e[i + 1] = F(F(s * p) * r)
                        s = F(c / r)
                        c = F(F(1) / r)
                    else:
                        c = F(p / e[i])
                        r = F(np.sqrt(F(F(c * c) + F(1))))
                        e[i + 1] = F(F(s * e[i]) * r)
                        s = F(F(1) / r)
                        c = F(c / r)
                    p = F(F(c * d[i]) - F(s * g))
                    d[i + 1] = F(h + F(s * F(F(c * g) + F(s * d[i]))))
                    for k in range(1, n + 1):
                        hk = z[k][i + 1]
                        z[k][i + 1] = F(F(s * z[k][i]) + F(c * hk))
                        z[k][i] = F(F(c * z[k][i]) - F(s * hk))
                e[l] = F(s * p)
                d[l] = F(c * p)
                if not (abs(e[l]) > b):
                    break
        d[l] = F(d[l] + f)
    for i in range(1, n):
        k = i
        p = d[i]
        for j in range(i + 1, n + 1):
            if d[j] >= p:
                k = j
                p = d[j]
        if k != i:
            d[k] = d[i]
            d[i] = p
            for j in range(1, n + 1):
                z[j][i], z[j][k] = z[j][k], z[j][i]
    dd = np.array(d[1:], dtype=F)
    zz = np.array([[z[i][j] for j in range(1, n + 1)] for i in range(1, n + 1)], dtype=F)
    return dd, zz


def eigsgn(z):
    """Sign rule, float32 sums as the routine rounds them."""
    z = z.copy()
    for j in range(z.shape[1]):
        col = z[:, j].astype(np.float64)
        pos = F(np.sum(col[col >= 0] ** 2))
        neg = F(np.sum(col[col < 0] ** 2))
        if neg > pos:
            z[:, j] = -z[:, j]
    return z


def lapack_reference(a):
    w, v = np.linalg.eigh(a.astype(np.float64))
    order = np.argsort(-w, kind="stable")
    return w[order], eigsgn(v[:, order])


def fl(x):
    """A float32 as a C++ literal that reads back to the same value."""
    x = F(x)
    if abs(x) >= 1e-4 or x == 0:
        return np.format_float_positional(x, unique=True, trim="0") + "f"
    return np.format_float_scientific(x, unique=True) + "f"


def cpp_matrix(a, lit=fl):
    rows = ["{" + ", ".join(lit(v) for v in row) + "}" for row in a]
    return "{\n      " + ",\n      ".join(rows) + "}"


def dl(x):
    """A double as a C++ literal (shortest round trip)."""
    return repr(float(x))


def random_correlation(rng, n, m):
    x = rng.standard_normal((n, m))
    x[:, 1:] += 0.6 * x[:, :1]  # some common signal, as in a tree-ring network
    return np.corrcoef(x, rowvar=False).astype(F)


def formula_matrix(m):
    """Symmetric m x m matrix from a formula that C++ evaluates identically in float32:
    a(i,j) = 1/(1 + |i - j|) + ((i j) mod 7)/10, i, j = 1..m."""
    a = np.zeros((m, m), dtype=F)
    for i in range(1, m + 1):
        for j in range(1, m + 1):
            a[i - 1, j - 1] = F(F(1) / F(1 + abs(i - j))) + F(F((i * j) % 7) / F(10))
    return a


def fnv1a(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    # Larger orders reach every blocking of the C++ loops; the results are compared through
    # a hash of the bit patterns of d(1..m) and then Z column by column.
    print("// formula matrices: order, FNV-1a hash of eigenvalues and eigenvectors")
    for m in (37, 70):
        d, z = htdql_literal(formula_matrix(m))
        z = eigsgn(z)
        h = fnv1a(d.astype("<f4").tobytes() + z.T.copy().astype("<f4").tobytes())
        print(f"{{{m}, 0x{h:016x}ull, {fl(d[0])}, {fl(d[-1])}}},")

    rng = np.random.default_rng(20240607)
    fixtures = {}
    fixtures["cor5"] = random_correlation(rng, 40, 5)
    fixtures["cor8"] = random_correlation(rng, 30, 8)
    fixtures["cor12"] = random_correlation(rng, 50, 12)
    # equicorrelation: eigenvalue 1 + 5 * 0.4 once and 0.6 five times
    eq = np.full((6, 6), 0.4, dtype=F)
    np.fill_diagonal(eq, 1.0)
    fixtures["equi6"] = eq
    # tridiagonal: every row passes the Householder stage untransformed
    tri = np.diag(np.array([2, 1, 3, 0.5, 1.5], dtype=F))
    for i in range(4):
        tri[i, i + 1] = tri[i + 1, i] = F([0.3, -0.7, 0.2, 0.9][i])
    fixtures["tri5"] = tri
    # a row whose elements left of the subdiagonal are below the tolerance
    tiny = random_correlation(rng, 20, 6)
    tiny[5, :4] = tiny[:4, 5] = F(1e-16)
    fixtures["tiny6"] = tiny

    print("// ---- generated by tests/oracles/eigen_oracle.py ----")
    for name, a in fixtures.items():
        d, z = htdql_literal(a)
        z = eigsgn(z)
        w, v = lapack_reference(a)
        print(f"// {name}")
        print(f"const EigenFixture {name} = {{")
        print(f"    {a.shape[0]},")
        print(f"    {cpp_matrix(a)},")
        print("    // literal float32 transcription: eigenvalues, eigenvectors (rows)")
        print("    {" + ", ".join(fl(x) for x in d) + "},")
        print(f"    {cpp_matrix(z)},")
        print("    // LAPACK (double precision): eigenvalues, eigenvectors (rows)")
        print("    {" + ", ".join(repr(float(x)) for x in w) + "},")
        print("    " + cpp_matrix(v, dl) + "};")

    # corrmat: 7 years, 3 predictors; weighted with WGT = 1 and screening correlations
    # 0.6, -0.3, 0.005 (the last floored to 0.01)
    x = np.array([[1.0, 2.0, 0.5], [2.0, 1.0, 0.7], [3.5, 2.5, 0.2], [2.5, 4.0, 0.9],
                  [4.0, 3.0, 0.1], [5.5, 3.5, 0.6], [4.5, 6.0, 0.3]], dtype=F)
    r = np.array([0.6, -0.3, 0.005], dtype=F)
    cor = np.corrcoef(x.astype(np.float64), rowvar=False)
    w = np.maximum(np.abs(r.astype(np.float64)) ** 1.0, 0.01)
    print("// corrmat fixture: means, population s.d., correlations, weighted cross-products")
    print("const double cm_means[3] = {" + ", ".join(dl(v) for v in x.astype(np.float64).mean(axis=0)) + "};")
    print("const double cm_popsd[3] = {" + ", ".join(dl(v) for v in x.astype(np.float64).std(axis=0)) + "};")
    print("const double cm_cor[3][3] = " + cpp_matrix(cor, dl) + ";")
    print("const double cm_weighted[3][3] = " + cpp_matrix(np.outer(w, w) * cor, dl) + ";")

if __name__ == "__main__":
    main()
