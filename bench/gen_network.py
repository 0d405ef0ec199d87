#!/usr/bin/python3
"""Writes a synthetic tree-ring network with a known climate signal.

Usage: /usr/bin/python3 bench/gen_network.py --out DIR [options]   (--help lists them)

DIR receives a complete input folder for a run: the climate field file (climate.txt),
the grid-point coordinates (coords.txt), the chronology header list (headers.txt), the
chronologies in the decadal index format (SY.crns), the runtime parameter file
(params.txt) and truth.txt, which states what a run should find.

The truth. Every chronology is white noise (or AR(1) with --phi) around 1000
thousandths; z(i, t) denotes chronology i's standardised value as written (after
rounding to whole thousandths). Each grid point g takes its --predictive nearest
chronologies not taken by an earlier point, its predictive group P(g); the members of a
group share one factor (correlation --rho between them) and the other chronologies are
independent. With --share the groups may overlap (each point takes its nearest
chronologies, taken or not, so the design size of twice as many points as chronologies can
be made); a chronology in several groups carries the factor of the first, and the truth
below still holds for every point, as it is computed from the chronologies as written. The season of g is the sum of its group with one common weight w (sign
drawn at random) plus noise:

    season(g, t) = MEAN + SCALE * ( w * sum over i in P(g) of z(i, t) + e(g, t) )

In the calibration and the verification period separately, the noise e is made
orthogonal to a constant and to every z(i) of P(g) and scaled so that the signal explains
exactly the fraction --r2 of the seasonal variance within the period: over the
calibration years the least-squares fit on the group has R^2 = --r2. Because the group
shares a factor, the leading weighted principal component carries the whole signal, so a
principal-component regression can reach the truth. The seasonal months of the mask hold
the season plus deviations that sum to zero; the other months are independent noise.

truth.txt gives per grid point its group (id, first year, weight) and, for every first
year F of --first-years (the possible nest first years), the number of group members
that start by F and the calibration R^2 and verification RE of the least-squares fit of
the season, as written, on those members over the calibration years: what a nest that
starts in F can explain.

First years are multiples of ten drawn from --first-years (so the nests of a run start
at those years); every chronology ends at --crn-last, and every sample count is at least
5 (MINC 5 drops nothing). The output is a pure function of the options (numpy's PCG64
seeded by --seed).
"""

import argparse
from pathlib import Path

import numpy as np

LETTERS = "JFMAMJJASONDJFMAMJJASOND"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--out", required=True, help="folder to write (created if needed)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--points", type=int, default=3, help="grid points")
    p.add_argument("--chronologies", type=int, default=24)
    p.add_argument("--years", default="1851-2000", help="climate years FIRST-LAST")
    p.add_argument("--calib", default="1926-2000", help="calibration period FIRST-LAST")
    p.add_argument("--verif", default="1851-1925", help="verification period FIRST-LAST")
    p.add_argument("--first-years", default="1600,1650,1700,1750,1800,1850",
                   help="first years (multiples of ten) the chronologies are drawn from")
    p.add_argument("--any-first-years", action="store_true",
                   help="accept first years that are not multiples of ten (the nests then "
                        "start at rounded years, which truth.txt does not list)")
    p.add_argument("--crn-last", type=int, default=2005, help="last year of every chronology")
    p.add_argument("--predictive", type=int, default=3,
                   help="predictive chronologies per grid point (its nearest ones)")
    p.add_argument("--share", action="store_true",
                   help="let grid points share predictive chronologies (each takes its "
                        "nearest ones, taken or not), so a network may have fewer "
                        "chronologies than points")
    p.add_argument("--r2", type=float, default=0.6,
                   help="true explained variance (the noise share is 1 - r2)")
    p.add_argument("--rho", type=float, default=0.7,
                   help="correlation between the members of a predictive group")
    p.add_argument("--phi", type=float, default=0.0, help="AR(1) coefficient of the chronologies")
    p.add_argument("--mask", default="00000113", help="climate mask (default JJA mean)")
    p.add_argument("--spacing", type=float, default=1.5, help="grid spacing in degrees")
    p.add_argument("--nboot", type=int, default=0, help="NBOOT of the runtime line")
    p.add_argument("--dist", type=int, default=100, help="DIST of the runtime line")
    p.add_argument("--mins", type=int, default=12, help="MINS of the runtime line")
    p.add_argument("--nlag", type=int, default=2, help="NLAG of the runtime line")
    p.add_argument("--armod", type=int, default=0, help="ARMOD of the runtime line")
    p.add_argument("--save", type=int, default=1, help="SAVE of the runtime line")
    p.add_argument("--order", type=int, default=2, help="model order rule: 1 t=1, 2 AIC, 3 BIC")
    return p.parse_args()


def span(text):
    a, b = text.split("-")
    return int(a), int(b)


def degmin(x):
    """Whole degrees and minutes of a position held in whole minutes (sign on the degrees)."""
    m = int(round(abs(x) * 60))
    d, mm = divmod(m, 60)
    return (-d if x < 0 else d), mm


def header_line(sid, fy, ly, lat, lon, name):
    """A 100-column chronology header line (location code SY, species SYNT)."""
    latd, latm = degmin(lat)
    lond, lonm = degmin(lon)
    line = (f"SY    {sid:6s}   SYNT  {fy:5d}  {ly:4d}  {latd:3d} {latm:2d}  {lond:4d} {lonm:2d}"
            f"   {name}")
    assert len(line) <= 100 and line[52:52 + len(name)] == name
    return line


def decadal(sid, first, values, counts):
    """Decadal index lines of one series (id, year, ten value/count pairs), closed by 9990
    in the slot after its last year (an all-9990 line when it ends in a year ending in 9)."""
    last = first + len(values) - 1
    lines = []
    decade = first - first % 10
    while decade <= last + 1:
        if decade > last and last % 10 != 9:
            break
        pairs = []
        for y in range(decade, decade + 10):
            if first <= y <= last:
                pairs.append(f"{values[y - first]:4d}{counts[y - first]:3d}")
            else:
                pairs.append("9990  0")
        lines.append(f"{sid:6s}{max(first, decade):4d}" + "".join(pairs))
        decade += 10
    return lines


def orthogonal_noise(rng, basis, n):
    """n normal values made orthogonal to the columns of `basis` (n rows), unit sum of squares."""
    e = rng.standard_normal(n)
    coef, *_ = np.linalg.lstsq(basis, e, rcond=None)
    e = e - basis @ coef
    return e / np.sqrt(e @ e)


def main():
    a = parse_args()
    out = Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    rng = np.random.Generator(np.random.PCG64(a.seed))
    y0, y1 = span(a.years)
    c0, c1 = span(a.calib)
    v0, v1 = span(a.verif)
    firsts = [int(x) for x in a.first_years.split(",")]
    assert a.any_first_years or all(f % 10 == 0 for f in firsts), \
        "first years must be multiples of ten (or give --any-first-years)"
    assert max(firsts) <= min(v0, c0), "every chronology must start before both periods"
    assert a.crn_last >= abs(a.nlag) + max(c1, v1) - 1, "chronologies end too early for NLAG"
    assert a.predictive <= a.chronologies

    # Grid points on a near-square grid; chronologies uniform over the grid's box widened
    # by one spacing, on whole minutes.
    ncol = int(np.ceil(np.sqrt(a.points)))
    pts = [(40.0 + (k // ncol) * a.spacing, -110.0 + (k % ncol) * a.spacing)
           for k in range(a.points)]
    lat_lo, lat_hi = 40.0 - a.spacing, 40.0 + ((a.points - 1) // ncol + 1) * a.spacing
    lon_lo, lon_hi = -110.0 - a.spacing, -110.0 + ncol * a.spacing
    crn_lat = np.round(rng.uniform(lat_lo, lat_hi, a.chronologies) * 60) / 60
    crn_lon = np.round(rng.uniform(lon_lo, lon_hi, a.chronologies) * 60) / 60
    crn_first = rng.choice(firsts, a.chronologies)

    # Predictive groups: each grid point takes its --predictive nearest chronologies not
    # taken by an earlier point, so the groups are disjoint; with --share it takes its
    # nearest ones, taken or not, and a chronology in several groups carries the factor of
    # the first group that took it.
    taken = np.zeros(a.chronologies, dtype=bool)
    groups = []
    for plat, plon in pts:
        d = np.hypot(crn_lat - plat, (crn_lon - plon) * np.cos(np.radians(plat)))
        if not a.share:
            d[taken] = np.inf
        pred = [int(i) for i in np.argsort(d, kind="stable")[: a.predictive]]
        assert np.all(np.isfinite(d[pred])), \
            "too few chronologies for disjoint predictive groups (give --share)"
        taken[pred] = True
        groups.append(pred)
    group_of = {}
    for g, pred in enumerate(groups):
        for i in pred:
            group_of.setdefault(i, g)

    # Chronologies: standardised series, written in thousandths, z taken back from the
    # written integers so the truth refers to what the program reads. A group's members
    # share its factor (correlation --rho between members).
    sd = 150.0
    f0 = min(firsts)
    nall = a.crn_last - f0 + 1

    def ar1(n):
        x = np.empty(n)
        v = rng.standard_normal() / np.sqrt(1 - a.phi ** 2)
        for t in range(n):
            v = a.phi * v + rng.standard_normal()
            x[t] = v
        return x * np.sqrt(1 - a.phi ** 2)  # unit variance

    factors = [ar1(nall) for _ in groups]
    ids, z_all, header_lines, crn_lines = [], {}, [], []
    for i in range(a.chronologies):
        sid = f"SY{i + 1:04d}"
        fy = int(crn_first[i])
        n = a.crn_last - fy + 1
        x = ar1(n)
        if i in group_of:
            x = np.sqrt(a.rho) * factors[group_of[i]][fy - f0:] + np.sqrt(1 - a.rho) * x
        vals = np.clip(np.rint(1000 + sd * x), 50, 2500).astype(int)
        counts = [min(5 + t // 20, 40) for t in range(n)]
        z_all[sid] = (fy, (vals - 1000) / sd)
        name = f"{sid} synthetic site {i + 1}"
        hl = header_line(sid, fy, a.crn_last, crn_lat[i], crn_lon[i], name)
        ids.append(sid)
        header_lines.append(hl)
        crn_lines.append(hl)
        crn_lines.extend(decadal(sid, fy, vals.tolist(), counts))

    # Climate per grid point.
    years = np.arange(y0, y1 + 1)
    ny = len(years)
    mask = a.mask.ljust(24)
    sel = [j for j in range(24) if mask[j] not in " 0"]
    assert sel and sel[-1] < 12 and sel == list(range(sel[0], sel[-1] + 1)), \
        "the generator supports one run of months within the growth year"
    nmo = len(sel)
    mean_season = mask[sel[-1]] in "13"
    mean, sdc = 50.0, 10.0
    rc = slice(c0 - y0, c1 - y0 + 1)
    rv = slice(v0 - y0, v1 - y0 + 1)
    blocks, truth = [], []
    for g, ((plat, plon), pred) in enumerate(zip(pts, groups), start=1):
        w = np.full(a.predictive, rng.choice([-1.0, 1.0]))
        Z = np.column_stack([z_all[ids[i]][1][y0 - z_all[ids[i]][0]:y1 - z_all[ids[i]][0] + 1]
                             for i in pred])
        s = Z @ w
        e = rng.standard_normal(ny) * np.sqrt(np.var(s) * (1 - a.r2) / a.r2)
        for p0, p1 in ((c0, c1), (v0, v1)):
            r = slice(p0 - y0, p1 - y0 + 1)
            basis = np.column_stack([np.ones(p1 - p0 + 1), Z[r]])
            ss = np.sum((s[r] - s[r].mean()) ** 2)
            e[r] = orthogonal_noise(rng, basis, p1 - p0 + 1) * np.sqrt(ss * (1 - a.r2) / a.r2)
        season = s + e
        season = mean + sdc * season / np.std(season[rc])
        monthly = mean + sdc * rng.standard_normal((ny, 12))
        dev = rng.standard_normal((ny, nmo)) * 0.3 * sdc
        dev -= dev.mean(axis=1, keepdims=True)
        total = season * (1 if mean_season else 1.0 / nmo)  # a sum season: months share it
        for k, j in enumerate(sel):
            monthly[:, j] = total + dev[:, k]
        monthly = np.round(monthly, 2)
        blocks.append(f"GP{g:04d} synthetic grid point {g}")
        blocks.extend(f" {yr:4d}" + "".join(f"{m:7.2f}" for m in row)
                      for yr, row in zip(years, monthly))
        # Achieved truth from the written values, for every nest first year F: least
        # squares of the season on the predictive chronologies that start by F, fitted
        # over the calibration years; its R^2 there and its RE over the verification years.
        got = monthly[:, sel].sum(axis=1) / (nmo if mean_season else 1)
        nests = []
        for F in sorted(set(firsts)):
            cols = [k for k, i in enumerate(pred) if crn_first[i] <= F]
            X = np.column_stack([np.ones(ny)] + [Z[:, k] for k in cols])
            b, *_ = np.linalg.lstsq(X[rc], got[rc], rcond=None)
            fit = X @ b
            cal_r2 = 1 - np.sum((got[rc] - fit[rc]) ** 2) / np.sum((got[rc] - got[rc].mean()) ** 2)
            ver_re = 1 - np.sum((got[rv] - fit[rv]) ** 2) / np.sum((got[rv] - got[rc].mean()) ** 2)
            nests.append((F, len(cols), cal_r2, ver_re))
        truth.append((g, plat, plon, [(ids[i], int(crn_first[i]), w[k]) for k, i in enumerate(pred)],
                      nests))

    # Files.
    crlf = "\r\n"
    (out / "climate.txt").write_text(crlf.join(blocks) + crlf, newline="")
    (out / "coords.txt").write_text(
        "".join(f"{la:9.2f}{lo:8.2f} *{crlf}" for la, lo in pts), newline="")
    (out / "headers.txt").write_text(crlf.join(header_lines) + crlf, newline="")
    (out / "SY.crns").write_text(crlf.join(crn_lines) + crlf, newline="")

    def fixed(text, comment):
        return f"{text:<95s}!{comment}"

    runtime = ("%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d" %
               ("PDSI", a.dist, a.mins, min(v0, c0), 5, a.armod, a.nlag, 90, 2, 2, a.save,
                1.0, 0, a.nboot))
    params = [
        fixed("climate.txt", "climate field to reconstruct"),
        fixed("(1x,i4,12f7.2)", "climate field read format"),
        fixed("coords.txt", "climate field grid point LAT/LON file"),
        fixed("(f9.2,f8.2,1x,a1)", "lat/lon coordinates read format"),
        fixed("latlon", "lat/lon coordinates order read in"),
        fixed("headers.txt", "tree-ring data header file name"),
        fixed(f"{c0:4d}{c1:5d}", "calibration period first and last years"),
        fixed(f"{v0:4d}{v1:5d}", "verification period first and last years"),
        fixed("1", "climate AR model: calib (1) or entire (2)"),
        fixed(LETTERS, "possible climate mask months"),
        fixed(a.mask, "selected climate mask months"),
        fixed("NO", "reconstruct climate data anomalies?"),
        fixed(str(a.order), "model order choice: t=1:1, AIC:2, BIC:3"),
        fixed("NO", "backtrack to best verified model?"),
        fixed("NO", "adaptive power transformation used?"),
        fixed("0", "high-pass filter tree rings: spline in yrs"),
        fixed("0.50", "minimum correlation for consecutive nests"),
        fixed("0", "spline stabilize reconstruction variance?"),
        fixed("DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
              "SCALE  SAVE    WGT   HPLP   NBOOT", "runtime parameters list"),
        fixed(runtime, "runtime parameters used"),
    ]
    (out / "params.txt").write_text(crlf.join(params) + crlf, newline="")

    lines = ["# gen_network.py truth, per grid point:",
             "# point GPN LAT LON NPRED",
             "# crn GPN ID FIRST_YEAR WEIGHT        (one per predictive chronology)",
             "# nest GPN FIRST_YEAR NAVAIL CAL_R2 VER_RE   (one per possible nest first year)"]
    for g, plat, plon, pred, nests in truth:
        lines.append(f"point {g} {plat:.2f} {plon:.2f} {len(pred)}")
        for sid, fy, wi in pred:
            lines.append(f"crn {g} {sid} {fy} {wi:.4f}")
        for F, navail, cal_r2, ver_re in nests:
            lines.append(f"nest {g} {F} {navail} {cal_r2:.4f} {ver_re:.4f}")
    (out / "truth.txt").write_text("\n".join(lines) + "\n")
    print(f"{out}: {a.points} grid points, {a.chronologies} chronologies, years {y0}-{y1}")


if __name__ == "__main__":
    main()
