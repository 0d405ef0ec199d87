#!/usr/bin/python3
"""Reference nests for random column-year sets (tests/stats/nests_test.cpp).

Run: /usr/bin/python3 tests/oracles/nests_oracle.py

An independent transcription of the nest rules written from their statement, not from the
program: sort the first years latest first; raise each intermediate one (strictly between
the earliest and the latest, not a whole decade) to the next multiple of ten above it; walk
the sorted years starting a nest at every year strictly below the start of the last nest;
drop a second nest within ten years of the first; a nest ends at the earliest last year of
the columns whose first year is not after its start, and a last nest covered by a single
column ends no later than the nest before it.
"""
import math
import random


def nests(cols):
    F = sorted((f for f, _ in cols), reverse=True)
    fmax, fmin = F[0], F[-1]
    for i in range(1, len(F) - 1):
        if fmin < F[i] < fmax and F[i] % 10 != 0:
            F[i] = (math.floor(F[i] / 10) + 1) * 10
    starts = [F[0]]
    for f in F[1:]:
        if f < starts[-1]:
            starts.append(f)
    if len(starts) >= 2 and starts[0] - starts[1] < 10:
        del starts[1]
    out = []
    for k, s in enumerate(starts):
        cover = [l for f, l in cols if f <= s]
        last = min(cover)
        if len(cover) == 1 and k == len(starts) - 1 and k > 0:
            last = min(last, out[-1][1])
        out.append((s, last))
    return out


rng = random.Random(7)
cases = []
for size in (3, 4, 5, 6, 8, 10, 12, 15):
    lo = rng.choice((1400, -1300, 1800))
    cols = []
    for _ in range(size):
        f = lo + rng.randrange(0, 300)
        cols.append((f, f + rng.randrange(150, 400)))
    cases.append(cols)
# repeated first years and decade ties
cases.append([(1700, 1990), (1700, 1980), (1695, 1985), (1690, 1979), (1600, 1991)])
cases.append([(1703, 1990), (1702, 1980), (1698, 1985), (1600, 1991), (1600, 1970)])

for cols in cases:
    fy = ", ".join(str(f) for f, _ in cols)
    ly = ", ".join(str(l) for _, l in cols)
    ns = ", ".join(f"{{{s}, {l}}}" for s, l in nests(cols))
    print(f"    {{{{{fy}}},\n     {{{ly}}},\n     {{{ns}}}}},")
