#!/usr/bin/python3
"""Reference values for tests/stats/bootstrap_test.cpp.

An independent transcription, in numpy single precision, of the maximum-entropy bootstrap
set-up and replicate, the index sort, the trimmed mean, the table interpolation, the random
permutation and the Park-Miller generator, driven by the Wichmann-Hill stream from the
seeds 12848, 13079, 22085 (the stream itself is checked against R in bootstrap_oracle.R).
Series are multiples of 1/1024 (exact in single precision); the tests hold the integer
numerators.
Run: /usr/bin/python3 tests/oracles/bootstrap_oracle.py
"""
import numpy as np

F = np.float32


class WH:
    def __init__(self):
        self.s = [12848, 13079, 22085]

    def __call__(self):
        s1, s2, s3 = self.s
        s1 = 171 * s1 % 30269
        s2 = 172 * s2 % 30307
        s3 = 170 * s3 % 30323
        self.s = [s1, s2, s3]
        return F((s1 / 30269.0 + s2 / 30307.0 + s3 / 30323.0) % 1.0)


def qsindx(x):
    """Index sort, 1-based indices: median-of-three quicksort down to segments of 9 or
    fewer entries, then straight insertion."""
    n = len(x)
    idx = [0] + list(range(1, n + 1))
    val = lambda i: x[idx[i] - 1]
    if n > 9:
        stack = []
        L, R = 1, n
        while True:
            i, j, mid = L, R, (L + R) // 2
            ip = idx[mid]
            piv = x[ip - 1]
            if val(L) > piv:
                idx[mid] = idx[L]
                idx[L] = ip
                ip = idx[mid]
                piv = x[ip - 1]
            if piv > val(R):
                if val(L) > val(R):
                    idx[mid] = idx[L]
                    idx[L] = idx[R]
                else:
                    idx[mid] = idx[R]
                idx[R] = ip
                ip = idx[mid]
                piv = x[ip - 1]
            while True:
                i += 1
                while val(i) < piv:
                    i += 1
                j -= 1
                while val(j) > piv:
                    j -= 1
                if j > i:
                    idx[i], idx[j] = idx[j], idx[i]
                else:
                    break
            left, right = i - L, R - j
            if right >= left and left > 9:
                stack.append((j + 1, R))
                R = i - 1
            elif left > right and right > 9:
                stack.append((L, i - 1))
                L = j + 1
            elif right > 9:
                L = j + 1
            elif left > 9:
                R = i - 1
            elif stack:
                L, R = stack.pop()
            else:
                break
    for i in range(2, n + 1):
        it = idx[i]
        v = x[it - 1]
        j = i - 1
        while j >= 1 and val(j) > v:
            idx[j + 1] = idx[j]
            j -= 1
        idx[j + 1] = it
    return idx[1:]


def trimmed(xs, clo, chi):
    n = len(xs)
    clo, chi = F(clo), F(chi)
    pmin = F(1) / F(n + 1)
    pmax = F(n) / F(n + 1)
    if chi < pmin or clo > pmax:
        return 0, 0, F(0)
    first = 1 if clo <= pmin else int(float(clo) * (n + 1)) + 1
    last = n if chi >= pmax else int(float(chi) * (n + 1))
    total = F(0)
    for v in xs[first - 1:last]:  # summed in single precision, in order
        total = F(total + F(v))
    return first, last, F(total / F(last - first + 1))


def xintrp(table, p):
    m = len(table)
    if p <= 0:
        return table[0]
    if p >= 1:
        return table[m - 1]
    t = F(p) * F(m - 1)
    k = int(t)
    return F(table[k] + (table[k + 1] - table[k]) * (t - F(k)))


def meprep(series):
    x = [F(v) for v in series]
    n = len(x)
    order = qsindx(x)
    xs = [x[o - 1] for o in order]
    z = [F((xs[t] + xs[t + 1]) * F(0.5)) for t in range(n - 1)]
    d = [F(abs(x[t + 1] - x[t])) for t in range(n - 1)]
    ds = [d[i - 1] for i in qsindx(d)]
    tm = trimmed(ds, 0.1, 0.9)[2]
    z0, zn = F(xs[0] - tm), F(xs[-1] + tm)
    m1 = F(F(0.75) * xs[0] + F(0.25) * xs[1])
    mn = F(F(0.25) * xs[-2] + F(0.75) * xs[-1])
    return order, z0, zn, m1, mn, z, tm


def merep(setup, rng):
    order, z0, zn, m1, mn, z, _ = setup
    n = len(order)
    u = [rng() for _ in range(n)]
    knot = [z0] + z + [zn]
    q = [xintrp(knot, ui) for ui in u]
    plo = F(1) / F(n)
    phi = F(n - 1) / F(n)
    lo = F(m1 - (knot[0] + knot[1]) / F(2))
    hi = F(mn - (knot[n - 1] + knot[n]) / F(2))
    q = [F(qi + lo) if ui <= plo else qi for qi, ui in zip(q, u)]
    q = [F(qi + hi) if ui > phi else qi for qi, ui in zip(q, u)]
    qs = [q[i - 1] for i in qsindx(q)]
    rep = [F(0)] * n
    for i in range(n):
        rep[order[i] - 1] = qs[i]
    return rep


def shuffle(values, rng):
    v = list(values)
    n = len(v)
    for i in range(1, n):
        j = min(i + int(rng() * F(n - i + 1)), n)
        v[i - 1], v[j - 1] = v[j - 1], v[i - 1]
    return v


class PM:
    IM = 2147483647

    def __init__(self, seed):
        self.seed = seed
        self.table = [0] * 33
        self.saved = 0

    def step(self):
        k = self.seed // 127773
        self.seed = 16807 * (self.seed - k * 127773) - 2836 * k
        if self.seed < 0:
            self.seed += self.IM

    def __call__(self):
        if self.seed <= 0 or self.saved == 0:
            self.seed = max(-self.seed, 1)
            for j in range(40, 0, -1):
                self.step()
                if j <= 32:
                    self.table[j] = self.seed
            self.saved = self.table[1]
        self.step()
        j = 1 + self.saved // 67108864
        self.saved = self.table[j]
        self.table[j] = self.seed
        return min(F(self.saved) * F(2.0 ** -31), F(1 - 2.0 ** -23))


def nums(x):
    return ", ".join(str(int(v)) for v in np.round(np.asarray(x, dtype=float) * 1024))


def vals(x):
    return ", ".join("%.9g" % float(v) for v in x)


rng0 = np.random.default_rng(11)
# 25 values with ties (multiples of 1/8): the tie order of the sort matters.
S25 = np.round(rng0.normal(0, 1.5, 25) * 8) / 8
# 60 values, many ties, so that the partitioning path of the sort is used.
S60 = np.round(rng0.normal(10, 2, 60) * 4) / 4

for name, s in (("S25", S25), ("S60", S60)):
    setup = meprep(s)
    order, z0, zn, m1, mn, z, tm = setup
    print(f"// {name}\n  series {{{nums(s)}}}\n  order {{{', '.join(map(str, order))}}}")
    print(f"  tm {float(tm):.9g} z0 {float(z0):.9g} zn {float(zn):.9g} "
          f"m1 {float(m1):.9g} mn {float(mn):.9g}")
    rng = WH()
    for r in range(3):
        print(f"  replicate {r + 1} {{{vals(merep(setup, rng))}}}")
    print(f"  seeds after three replicates {rng.s}")

# n = 2
setup = meprep([1.5, 4.0])
rng = WH()
print(f"// n = 2: tm {float(setup[6])} m1 {float(setup[3])} mn {float(setup[4])} "
      f"replicate {vals(merep(setup, rng))}")

# index sort of 40 values with heavy ties
T40 = list(rng0.integers(0, 6, 40).astype(np.float32))
print(f"// qsindx 40 values\n  values {{{', '.join(str(int(v)) for v in T40)}}}\n"
      f"  index {{{', '.join(map(str, qsindx(T40)))}}}")

rng = WH()
print(f"// shuffle 1..12 from the initial seeds\n  {{{vals(shuffle(range(1, 13), rng))}}}")

pm = PM(-1)
first = [pm() for _ in range(5)]
print(f"// pmrand from seed -1: first five {{{vals(first)}}}")
pm = PM(-1)
for _ in range(9960):
    pm()
print(f"// seed after 40 + 9960 steps from 1: {pm.seed} (Park-Miller check value 1043618065)")

# trimmed over nine values whose single-precision sum gives another mean than a double sum
T9 = [F(v) for v in (0.01, 0.13, 0.29, 0.41, 0.53, 0.67, 0.71, 0.89, 0.97)]
wide = F(sum(float(v) for v in T9) / 9)
print(f"// trimmed of {vals(T9)} over 0..1: {trimmed(T9, 0.0, 1.0)[2]:.9g} "
      f"(a double sum would give {float(wide):.9g})")
