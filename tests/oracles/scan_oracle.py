#!/usr/bin/python3
"""Reference console lines of the header scan (run mode 1) of the Colorado network, for
tests/run/scan_run_test.cpp.

For every grid point of ../shared/data/colorado/coords_co.txt: the chronologies of
headers_co.txt whose first year is at most MINFY and whose last year is at least the
required last year (|NLAG| + the later of the calibration and verification last years - 1)
and that lie within the search radius; the radius starts at DIST and grows by 50 km until
at least MINS are found. Distances on the sphere of radius 6387.19513172506 km come from
unit vectors and atan2(|a x b|, a . b), a form independent of the program's law of
cosines; coordinates and distances are rounded to single precision as the program holds
them. Each line is the program's "GRID POINT:" line: number (6 columns), longitude (9.2),
latitude (7.2), two blanks, the number found (3), " SERIES FOUND WITHIN", two blanks, the
radius in km (6), " KM".

Run from the repository root: /usr/bin/python3 tests/oracles/scan_oracle.py
"""
import math
import sys

import numpy as np

R = 6387.19513172506
DATA = "../shared/data/colorado/"

# The Test of the scan run: DIST, MINS, MINFY, NLAG, calibration and verification periods.
DIST, MINS, MINFY, NLAG = 100, 8, 1700, 2
CAL, VER = (1931, 1990), (1901, 1930)
REQUIRED_LAST = abs(NLAG) + max(CAL[1], VER[1]) - 1
MINFY = min(MINFY, VER[0])


def f32(x):
    return float(np.float32(x))


def unit_vector(lat, lon):
    la, lo = math.radians(lat), math.radians(lon)
    return np.array([math.cos(la) * math.cos(lo), math.cos(la) * math.sin(lo), math.sin(la)])


def distance(lat1, lon1, lat2, lon2):
    a, b = unit_vector(lat1, lon1), unit_vector(lat2, lon2)
    return f32(R * math.atan2(np.linalg.norm(np.cross(a, b)), float(np.dot(a, b))))


def headers():
    out = []
    for line in open(DATA + "headers_co.txt"):
        line = line.rstrip("\n").ljust(100)
        first, last = int(line[21:26]), int(line[28:32])
        latd, latm = float(line[33:37]), float(line[37:40])
        lond, lonm = float(line[42:46]), float(line[46:49])
        # minutes add to the magnitude of the degrees, in single precision
        lat = f32(f32(latd) + math.copysign(f32(f32(latm) / 60.0), latd))
        lon = f32(f32(lond) + math.copysign(f32(f32(lonm) / 60.0), lond))
        out.append((lat, lon, first, last))
    return out


def main():
    hdrs = headers()
    for g, line in enumerate(open(DATA + "coords_co.txt"), start=1):
        lat, lon = f32(float(line[0:10])), f32(float(line[10:20]))
        radius = f32(DIST)
        while True:
            found = sum(1 for (hl, ho, f, l) in hdrs
                        if f <= MINFY and l >= REQUIRED_LAST and distance(lat, lon, hl, ho) <= radius)
            if found >= max(MINS, 1):
                break
            radius = f32(radius + 50.0)
        print(f' " GRID POINT:{g:6d}{lon:9.2f}{lat:7.2f}  {found:3d} SERIES FOUND WITHIN  '
              f'{int(radius):6d} KM\\n"')


if __name__ == "__main__":
    sys.exit(main())
