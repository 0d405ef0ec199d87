#!/usr/bin/env python3
"""Independent reading of the real chronology files in ../shared/data for the guard test
RealFiles.EveryValueAndCountAsAnIndependentParserReadsThem (tests/datafiles/
chronology_format_test.cpp): for every series its id, first year, number of values, the sum
of its values in their integer units (thousandths for the decadal index format, the
integers of the compact format), the sum of its sample counts (one per year in a compact
series, as the reader counts them) and the sum of year x value;
the test holds their totals per file.

Decadal index lines: columns 1-6 id, 7-10 year, ten pairs of value (4 columns) and count
(3 columns); blanks inside a number field are ignored and a blank field is 0. A series
starts at a data line, begins at its year's slot, and ends at a value of 9990 or more, at
a text line, at a line of another id or not the next decade, or at the end of the file.
Lines whose columns 7-10 are blank are skipped. Records end at LF, CR LF or CR.

Run from the repository root: python3 tests/oracles/chronology_sums_oracle.py
"""
import re
import sys
from pathlib import Path

DATA = Path("../shared/data")


def records(path):
    text = path.read_bytes().decode("latin-1")
    recs = re.split(r"\r\n|\n|\r", text)
    if recs and recs[-1] == "":
        recs.pop()
    return recs


def as_int(field):
    s = field.replace(" ", "")
    if s == "":
        return 0
    if not re.fullmatch(r"[+-]?\d+", s):
        raise ValueError(field)
    return int(s)


def index_series(path):
    out = []
    cur = None  # [id, first, values, counts, next_decade]
    for rec in records(path):
        r = rec[:80].ljust(80)
        if r[6:10].strip() == "":
            continue
        # Year field width from the minus sign (all real files use the four-column year).
        idw = 5 if r[5] == "-" else 4 if r[4] == "-" else 6
        try:
            year = as_int(r[idw:10])
            pairs = [(as_int(r[10 + 7 * s:14 + 7 * s]), as_int(r[14 + 7 * s:17 + 7 * s]))
                     for s in range(10)]
        except ValueError:
            if cur:
                out.append(cur)
                cur = None
            continue
        if cur and (year != cur[4] or r[:idw] != cur[0][:idw]):
            out.append(cur)
            cur = None
        if cur is None:
            cur = [r[:idw], year, [], [], year - year % 10 + 10]
            slot = year % 10
        else:
            cur[4] += 10
            slot = 0
        for v, c in pairs[slot:]:
            if v >= 9990:
                out.append(cur)
                cur = None
                break
            cur[2].append(v)
            cur[3].append(c)
    if cur:
        out.append(cur)
    return [(s[0], s[1], len(s[2]), sum(s[2]), sum(s[3]),
             sum((s[1] + k) * v for k, v in enumerate(s[2]))) for s in out]


def compact_series(path):
    recs = records(path)
    for i, r in enumerate(recs):
        if len(r) >= 80 and r[79] == "~" and r[8] == "=":
            n = int(r[0:8])
            first = int(r[10:18])
            m = re.fullmatch(r"\((\d+)F(\d+)\.0\)", r[71:79].strip(), re.I)
            per, w = int(m.group(1)), int(m.group(2))
            vals = []
            for line in recs[i + 1:]:
                for k in range(per):
                    if len(vals) < n:
                        vals.append(int(line[w * k:w * k + w]))
            return [(r[21:29].strip(), first, n, sum(vals), n,
                     sum((first + k) * v for k, v in enumerate(vals)))]
    return []


def main():
    files = ["chronology-files/Tucson%d.crn" % k for k in range(1, 6)]
    files.append("colorado/CO.crns")
    rows = [(f, index_series(DATA / f)) for f in files]
    f = "chronology-files/tucsoncompact.rwm"
    rows.append((f, compact_series(DATA / f)))
    print("// file, series, values, sum of values, sum of counts, sum of year x value")
    for f, ss in rows:
        print('{"%s", %d, %d, %d, %d, %dLL},' % (f, len(ss), sum(s[2] for s in ss),
                                              sum(s[3] for s in ss), sum(s[4] for s in ss),
                                              sum(s[5] for s in ss)))


if __name__ == "__main__":
    sys.exit(main())
