#!/usr/bin/python3
"""Reference report lines and correlations for tests/stats/splicing_test.cpp.

Run from the repository root: /usr/bin/python3 tests/oracles/splice_oracle.py
(needs numpy, scipy and gfortran). Prints C++ initialisers to paste into the test.

The nest series are rebuilt here from the recipe the test uses (an integer hash turned into
single-precision noise, an AR(1) signal by year, nest k = signal + c_k * its own noise), all
in numpy float32 so that both sides hold the same bits. Everything computed from them is
independent of the program:
- r: numpy.corrcoef in double precision;
- lag-1 autocorrelations R1, R2: sum of lagged products of the deviations over their sum of
  squares, in double precision; negative values count as 0;
- Neff = N (1 - R1 R2) / (1 + R1 R2) truncated (the script stops if a value lies within
  1e-3 of a whole number, where single and double precision could truncate differently);
- T = r / sqrt((1 - r^2) / (N - 2));
- Prob: the two-tailed t probability with Neff - 2 degrees of freedom from the independent
  transcription of the program's approximation in probability_oracle.py; scipy's exact
  2 * t.sf only bounds its error (printed as a comment);
- a correlation of magnitude 1 in single precision has an infinite T, whose probability is
  0; a statistic that is undefined (a constant nest) or infinite is written as the missing
  code -9.99, and so is the probability of an undefined T or Neff.
The lines themselves are written by gfortran under the record formats, so the test compares
whole records: layout from gfortran, numbers from numpy.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probability_oracle import probst  # noqa: E402

f32 = np.float32
M32 = 0xFFFFFFFF


def noise(i, seed):
    """Noise value in [-2, 2] for index i and stream seed, from a 32-bit integer hash."""
    h = (i * 2654435761 + seed * 40503) & M32
    h ^= h >> 13
    h = (h * 0x5BD1E995) & M32
    h ^= h >> 15
    return f32(int(h >> 16) % 2001 - 1000) / f32(500)


def signal(phi):
    """AR(1) signal by year 1800..2000 (dict), float32 operations in order."""
    s, out = f32(0), {}
    for y in range(1800, 2001):
        s = f32(phi) * s + noise(y, 0)
        out[y] = s
    return out


MISSING = -9.99  # a statistic that is undefined or infinite


def shown(x):
    """x as the report writes it: the missing code when it is not finite."""
    return x if math.isfinite(x) else MISSING


def nest_values(sig, k, c, first, last, flip=False):
    v = [sig[y] + f32(c) * noise(y, k) for y in range(first, last + 1)]
    v = np.array(v, dtype=f32)
    return -v if flip else v


def lag1(x):
    d = x.astype(np.float64) - x.astype(np.float64).mean()
    ss = np.sum(d * d)
    if ss == 0:
        return math.nan
    return float(np.sum(d[:-1] * d[1:]) / ss)


def report(gp, rmin, years, cols):
    """Values of the report for nests with periods `years` and values `cols` (dicts)."""
    F1, L1 = years[0]
    N = L1 - F1 + 1
    A = cols[0]
    R1 = lag1(A)
    if not R1 >= 0:
        R1 = 0.0
    rows, mask = [], [1] * len(years)
    for k in range(2, len(years) + 1):
        Fk, Lk = years[k - 1]
        B = np.array([cols[k - 1][y - Fk] if Fk <= y <= Lk else f32(-99.999)
                      for y in range(F1, L1 + 1)], dtype=f32)
        R2 = lag1(B)
        if R2 < 0:
            R2 = 0.0
        if B.std() == 0:
            r = math.nan
        else:
            r = float(np.corrcoef(A.astype(np.float64), B.astype(np.float64))[0, 1])
        flag = "*" if not rmin > r else " "
        if math.isnan(r):
            T = math.nan
        elif abs(f32(r)) >= 1:
            T = math.copysign(math.inf, r)
        else:
            T = r / math.sqrt((1 - r * r) / (N - 2))
        if math.isnan(R2):
            neff, prob, exact = None, MISSING, math.nan
        else:
            q = N * (1 - R1 * R2) / (1 + R1 * R2)
            assert abs(q - round(q)) > 1e-3 or R1 * R2 == 0, q
            neff = int(q)
            prob = MISSING if math.isnan(T) else float(probst(2, T, neff - 2, 0))
            exact = 2 * stats.t.sf(abs(T), neff - 2)
        if not r >= rmin:
            mask[k - 1] = 0
        rows.append(dict(k=k, F=Fk, L=Lk, r=r, flag=flag, N=N, R1=R1, R2=R2, neff=neff,
                         T=T, prob=prob, exact=exact))
    return dict(gp=gp, rmin=rmin, nnest=len(years), rows=rows, mask=mask)


FORTRAN = r"""
program lines
  implicit none
  integer :: gp, nnest, nrows, i, k, f, l, n, neff, mask(200)
  real :: rmin, r, r1, r2, t, p
  character(1) :: flag
  read(*,*) gp, rmin, nnest, nrows
  read(*,*) (mask(i), i = 1, nnest)
  do i = 1, nnest
    mask(i) = 1
  end do
  write(*,100) gp, (mask(i), i = 1, nnest)
  read(*,*) (mask(i), i = 1, nnest)
  write(*,101) rmin
  write(*,102)
  write(*,103)
  do i = 1, nrows
    read(*,*) k, f, l, r, flag, n, r1, r2, neff, t, p
    if (neff < -1000) then
      write(*,105) k, 1, f, l, r, flag, n, r1, r2, -9.99, t, p
    else
      write(*,104) k, 1, f, l, r, flag, n, r1, r2, neff, t, p
    end if
  end do
  write(*,106) gp, (mask(i), i = 1, nnest)
100 format(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))
101 format(1x,'Correlation threshold between nest #1 and the rest: ',f5.2)
102 format(1x,'Correlations of nest #1 with all the rest:')
103 format('     Nest     Nest Period    Correlation    Nyrs     R1      R2    ', &
           'Neff    T-Stat     Prob')
104 format(i5,' vs',i2,i8,i7,f12.3,a1,i10,2f8.3,i7,f10.3,f11.6)
105 format(i5,' vs',i2,i8,i7,f12.3,a1,i10,2f8.3,f7.2,f10.3,f11.6)
106 format(1x,'Grid point: ',i5,3x,'Final NestMask: ',30i2/(37x,30i2))
end program
"""


def fortran_lines(rep, exe):
    def num(x):
        return "NaN" if isinstance(x, float) and math.isnan(x) else repr(float(f32(x)))

    inp = ["%d %s %d %d" % (rep["gp"], num(rep["rmin"]), rep["nnest"], len(rep["rows"])),
           " ".join("1" for _ in rep["mask"]), " ".join(str(m) for m in rep["mask"])]
    for w in rep["rows"]:
        inp.append("%d %d %d %s '%s' %d %s %s %d %s %s" % (
            w["k"], w["F"], w["L"], num(shown(w["r"])), w["flag"], w["N"], num(w["R1"]),
            num(shown(w["R2"])), -9999 if w["neff"] is None else w["neff"], num(shown(w["T"])),
            num(w["prob"])))
    out = subprocess.run([exe], input="\n".join(inp) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return out.split("\n")[:-1]


def cxx_lines(name, lines):
    print("const std::vector<std::string> %s = {" % name)
    for s in lines:
        print('    "%s",' % s)
    print("};")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        run(tmp)


def run(tmp):
    src, exe = os.path.join(tmp, "lines.f90"), os.path.join(tmp, "lines")
    with open(src, "w") as fh:
        fh.write(FORTRAN)
    subprocess.run(["gfortran", "-o", exe, src], check=True, cwd=tmp)

    # Nest 1 1950-1989 over nest 2 1900-1989, and a third nest far below the threshold.
    sig = signal(0.6)
    years = [(1950, 1989), (1900, 1989), (1850, 1989)]
    cs = [0.3, 1.5, 3.0]
    cols = [nest_values(sig, k + 1, cs[k], *years[k]) for k in range(3)]
    rep = report(17, 0.5, years, cols)
    print("// overlap: r, R1, R2, Neff, T, Prob (transcription), Prob (scipy, exact t)")
    for w in rep["rows"]:
        print("//   %.9g %.9g %.9g %s %.9g %.9g %.9g" % (w["r"], w["R1"], w["R2"], w["neff"],
                                                     w["T"], w["prob"], w["exact"]))
    print("const std::vector<double> overlap_r = {%s};" % ", ".join(
        "%.9g" % w["r"] for w in rep["rows"]))
    cxx_lines("overlap_lines", fortran_lines(rep, exe))

    # A nest 1 with negative lag-1 autocorrelation: R1 counts as 0 and Neff = N.
    sig = signal(-0.5)
    years = [(1960, 1989), (1930, 1995)]
    cs = [0.2, 3.5]
    cols = [nest_values(sig, k + 1, cs[k], *years[k]) for k in range(2)]
    rep = report(4, 0.25, years, cols)
    print("// antipersistent: raw lag-1 of nest 1 = %.6f" % lag1(cols[0]))
    for w in rep["rows"]:
        print("//   %.9g %.9g %.9g %s %.9g %.9g %.9g" % (w["r"], w["R1"], w["R2"], w["neff"],
                                                     w["T"], w["prob"], w["exact"]))
    cxx_lines("antipersistent_lines", fortran_lines(rep, exe))

    # A later nest that is constant over nest 1's years: r, R2, Neff, T and Prob undefined.
    sig = signal(0.6)
    years = [(1970, 1989), (1940, 1989)]
    c1 = nest_values(sig, 1, 0.3, 1970, 1989)
    c2 = np.array([f32(2.5)] * 50, dtype=f32)
    rep = report(9, 0.4, years, [c1, c2])
    cxx_lines("constant_lines", fortran_lines(rep, exe))

    # Later nests that repeat nest 1 over its years, as they are and negated: r = 1 and -1,
    # T infinite.
    years = [(1970, 1989), (1940, 1989), (1940, 1989)]
    c2 = np.concatenate([nest_values(sig, 2, 0.3, 1940, 1969), c1])
    c3 = np.concatenate([nest_values(sig, 3, 0.3, 1940, 1969), -c1])
    rep = report(9, 0.4, years, [c1, c2, c3])
    cxx_lines("repeated_lines", fortran_lines(rep, exe))

    # Mask blocks with 30 and 31 nests (nest k from 1950 - 5 (k - 1) to 1989; every seventh
    # nest is the negated signal and falls below the threshold).
    sig = signal(0.6)
    for n in (30, 31):
        years = [(1950 - 5 * (k - 1), 1989) for k in range(1, n + 1)]
        cols = [nest_values(sig, k, 0.3, *years[k - 1], flip=(k % 7 == 0))
                for k in range(1, n + 1)]
        rep = report(123, 0.6, years, cols)
        lines = fortran_lines(rep, exe)
        # blank line, mask line, its continuation (empty for exactly 30), threshold line
        cxx_lines("mask%d_head" % n, lines[:4])
        cxx_lines("mask%d_tail" % n, lines[-2:])
        print("// mask%d: %s" % (n, rep["mask"]))

    # A later nest that ends before nest 1: its missing years enter the correlation as -99.999.
    sig = signal(0.6)
    years = [(1950, 1989), (1900, 1985)]
    cols = [nest_values(sig, 1, 0.3, 1950, 1989), nest_values(sig, 2, 1.5, 1900, 1985)]
    rep = report(1, 0.0, years, cols)
    print("// short later nest: r = %.9g" % rep["rows"][0]["r"])

    # nestcor2 with 150 nests (the boot build's mxnest), selected rows of the store.
    sig = signal(0.6)
    n = 150
    years = [(1990 - (k - 1), 2000) for k in range(1, n + 1)]
    cols = [nest_values(sig, k, 0.1 + 0.01 * k, *years[k - 1]) for k in range(1, n + 1)]
    rep = report(1, 0.0, years, cols)
    print("// store150: row, r")
    for row in (1, 99, 100, 149):
        print("    {%d, %.9g}," % (row, rep["rows"][row - 1]["r"]))


if __name__ == "__main__":
    main()
