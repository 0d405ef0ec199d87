#!/usr/bin/python3
"""Writes the generated network of the identity runs (tests/fixtures/identity).

Usage, from the repository root (needs numpy, Debian package python3-numpy):
    /usr/bin/python3 tests/identity/make_network.py [OUT]   (default tests/fixtures/identity)

A network of bench/gen_network.py (9 grid points sharing 36 chronologies, every series
ending in 2009, so each closes with an all-9990 line) is rearranged so that a whole run
meets what a chronology file holds in practice:
- three location codes: SY in "SY.crns" only (found under the second name tried), SZ in
  "!SZ.crns", TX in "!TX.crns" with a decoy "TX.crns" beside it that must not be read;
- the series of each file in a shuffled order, so that a search wraps around the file;
- text lines: some series carry one or two descriptive lines after their header copy, and
  some a line with a blank year field, which is skipped;
- "SY.crns" ends without a line end after its last record;
- missing end marks: two series lose their closing all-9990 line, so their read ends at
  the text line that starts the next series or, for the last series of "!TX.crns", at the
  end of the file.
params.txt (NBOOT 10) and params_field.txt (NBOOT 0) name headers.txt, which lists every
series; params_all.txt (NBOOT 0) names headers_all.txt, which adds a series that no file
holds and one whose location code has no file: scan runs list both and go on, a
reconstruction stops at the first point that selects one. The output is a pure function
of this script.
"""

import random
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parents[2]
out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tests" / "fixtures" / "identity"
out.mkdir(parents=True, exist_ok=True)
subprocess.run([sys.executable, str(root / "bench" / "gen_network.py"), "--out", str(out),
                "--points", "9", "--chronologies", "36", "--share", "--spacing", "0.5",
                "--crn-last", "2009", "--nboot", "10", "--seed", "16"],
               check=True, stdout=subprocess.DEVNULL)
(out / "truth.txt").unlink()

crlf = "\r\n"
rng = random.Random(16)
headers = (out / "headers.txt").read_text().splitlines()
lines = (out / "SY.crns").read_text().splitlines()
(out / "SY.crns").unlink()

# Series of the generated file: each starts at its header copy.
series = []
for line in lines:
    if line.startswith("SY    "):
        series.append([line])
    else:
        series[-1].append(line)
assert len(series) == len(headers) == 36

codes = ["SY", "SZ", "TX"]
broken = {7, 29}  # 1-based series numbers that lose their closing line
files = {c: [] for c in codes}
for i, (hdr, s) in enumerate(zip(headers, series), start=1):
    code = codes[i % 3]
    headers[i - 1] = code + hdr[2:]
    s[0] = code + s[0][2:]
    body = s[1:]
    if i in broken:
        assert body[-1][10:] == "9990  0" * 10
        body = body[:-1]
    text = []
    if i % 4 == 1:
        text.append(f"{code}{i:04d} descriptive line: synthetic site, ring-width index")
    if i % 6 == 2:
        text.append(f"{code}{i:04d} measured by the generator; counts are cores")
    if i % 5 == 3:
        text.append(" " * 12 + "(a line with a blank year field)")
    files[code].append([s[0]] + text + body)

for code in codes:
    rng.shuffle(files[code])
# A broken series last in its file: its read meets the end of the file.
tail_code = codes[29 % 3]
last = next(k for k, s in enumerate(files[tail_code]) if s[0][52:58] == "SY0029")
files[tail_code].append(files[tail_code].pop(last))

names = {"SY": "SY.crns", "SZ": "!SZ.crns", "TX": "!TX.crns"}
for code, name in names.items():
    end = "" if code == "SY" else crlf  # the last record of SY.crns has no line end
    (out / name).write_text(crlf.join(l for s in files[code] for l in s) + end, newline="")
decoy = headers[2][:52] + "decoy: this file is never opened"
(out / "TX.crns").write_text(decoy + crlf, newline="")

(out / "headers.txt").write_text(crlf.join(headers) + crlf, newline="")
extra = [headers[0][:52].replace("SY0001", "SY0901") + "SY0901 no series holds this",
         "QQ" + headers[3][2:52].replace("SY0004", "QQ0904") + "QQ0904 no file holds this"]
(out / "headers_all.txt").write_text(crlf.join(headers + extra) + crlf, newline="")

with open(out / "params.txt", newline="") as f:
    params = f.read()
assert "headers.txt    " in params
# The field build's parameter file: NBOOT 0 (the last 8 of the 93 runtime columns).
rows = params.split(crlf)
k = next(k for k, r in enumerate(rows) if r.startswith("PDSI"))
assert rows[k][85:93] == "      10"
rows[k] = rows[k][:85] + "       0" + rows[k][93:]
(out / "params_field.txt").write_text(crlf.join(rows), newline="")
(out / "params_all.txt").write_text(
    crlf.join(rows).replace("headers.txt    ", "headers_all.txt"), newline="")
print(f"{out}: " + ", ".join(f"{names[c]} {len(files[c])} series" for c in codes))
