#!/usr/bin/python3
"""Reference values for tests/stats/search_test.cpp.

- Closed forms of the great-circle distance on the sphere of radius 6387.19513172506 km:
  a quarter of the equator (pi/2 R), antipodes (pi R), one degree of latitude (R pi/180).
- A brute-force chronology search over the small header table below (shared with the
  test). Distances come from unit vectors and atan2(|a x b|, a . b), a form independent of
  the program's law of cosines. Each pass tests every header's years and distance afresh;
  failed passes are recorded as runs of messages ("NO" for none found, "LESS" for fewer
  than MINS) with their first and last radius; a pass that fails beyond 20066 km ends the
  search with the validation stop ("STOP" with the number found).

Run: /usr/bin/python3 tests/oracles/search_oracle.py  (prints C++ table rows)
"""
import math

import numpy as np

R = 6387.19513172506
WHOLE_EARTH = 20066.0

# Grid point and header table: (lat, lon, first year, last year), header h at row h - 1.
GRID = (40.0, -105.0)
HEADERS = [
    (40.5, -105.0, 1500, 2000),
    (40.0, -104.0, 1600, 2000),
    (41.0, -106.0, 1400, 1999),
    (39.0, -105.0, 1601, 2005),
    (42.0, -105.0, 1300, 2010),
    (40.0, -105.0, 1700, 2010),  # at the grid point itself
    (-40.0, 75.0, 1000, 2020),  # antipode of the grid point
    (38.0, -100.0, 1200, 2003),
    (45.0, -110.0, 1550, 1990),
]

# Cases: (name, MINFY, required last year, MINS, starting radius).
CASES = [
    ("year edges: first year = MINFY and last year = required are in", 1600, 2000, 2, 100.0),
    ("widens through empty and short passes", 1600, 2000, 4, 50.0),
    ("MINS 0 still needs one: three empty passes", 1300, 2010, 0, 100.0),
    ("widens to the antipode, found before the stop", 1300, 2010, 2, 100.0),
    ("point at the grid point is at distance 0, radius 0", 1700, 2010, 1, 0.0),
    ("only the antipode eligible, MINS 2: stop", 1000, 2020, 2, 19900.0),
    ("nothing eligible: stop", 900, 2000, 1, 20000.0),
    ("starting radius beyond the Earth: stop at once", 1600, 2000, 9, 25000.0),
]


def unit_vector(lat, lon):
    la = math.radians(float(np.float32(lat)))
    lo = math.radians(float(np.float32(lon)))
    return np.array([math.cos(la) * math.cos(lo), math.cos(la) * math.sin(lo), math.sin(la)])


def distance(p, q):
    a, b = unit_vector(*p), unit_vector(*q)
    return R * math.atan2(np.linalg.norm(np.cross(a, b)), float(np.dot(a, b)))


def search(minfy, lastyr, mins, radius):
    runs = []  # [kind, first radius, last radius]

    def note(kind, r):
        if runs and runs[-1][0] == kind and runs[-1][2] + 50.0 == r:
            runs[-1][2] = r
        else:
            runs.append([kind, r, r])

    while True:
        sel = []
        for h, (lat, lon, first, last) in enumerate(HEADERS, start=1):
            if first > minfy or last < lastyr:
                continue
            d = distance(GRID, (lat, lon))
            if d <= radius:
                sel.append((h, d))
        if len(sel) >= 1 and len(sel) >= mins:
            return sel, radius, runs, None
        if radius > WHOLE_EARTH:
            return sel, radius, runs, len(sel)
        note("NO" if not sel else "LESS", radius)
        radius += 50.0


def main():
    print("// closed forms")
    print(f"quarter equator {math.pi / 2 * R:.6f}  antipodes {math.pi * R:.6f}  "
          f"one degree {R * math.pi / 180:.6f}")
    print("// BEGIN search cases")
    for name, minfy, lastyr, mins, r0 in CASES:
        sel, r, runs, stop = search(minfy, lastyr, mins, r0)
        hs = ", ".join(str(h) for h, _ in sel)
        ds = ", ".join(f"{d:.2f}f" for _, d in sel)
        rs = ", ".join(f'{{"{k}", {a:.0f}, {b:.0f}}}' for k, a, b in runs)
        st = -1 if stop is None else stop
        print(f'    {{"{name}", {minfy}, {lastyr}, {mins}, {r0:.1f}f, {{{hs}}}, {{{ds}}}, '
              f'{r:.1f}f, {{{rs}}}, {st}}},')
    print("// END search cases")


if __name__ == "__main__":
    main()
