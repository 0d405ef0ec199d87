#!/usr/bin/env bash
# One whole run of the sanitizer build's bootstrap program on the Colorado network (three
# grid points, NBOOT 10, SAVE 2, AR modelling and the power transformation) in a scratch
# folder; any AddressSanitizer or UndefinedBehaviorSanitizer report ends it with a failure.
# Usage: scripts/sanitizer_run.sh [build dir, default build-fuzz]. Skipped with a message
# when ../shared/data/colorado is absent.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
exe=$(cd "$build" && pwd)/vokrecon_boot
data=../shared/data/colorado

for f in ppt_co.txt coords_co.txt headers_co.txt CO.crns; do
  if [ ! -f "$data/$f" ]; then
    echo "== sanitizer run skipped: real data not found at $data"
    exit 0
  fi
done
[ -x "$exe" ] || { echo "FAILED: sanitizer run: no program at $exe"; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/vok_sanitizer_XXXXXX")
trap 'rm -rf "$dir"' EXIT
data=$(cd "$data" && pwd)
for f in ppt_co.txt headers_co.txt CO.crns; do ln -s "$data/$f" "$dir/$f"; done
# The first three points of the coordinate file flagged for processing.
awk '{ sub(/\r$/, ""); print (NR <= 3 ? $0 " *" : $0) }' "$data/coords_co.txt" > "$dir/coords_co.txt"

# The fixed lines, the column-header line and one runtime parameters line, each ending in
# CR LF: June to August of the growth year, calibration 1931-1990, verification 1901-1930.
{
  printf '%s\r\n' \
    ppt_co.txt '(1x,i4,12f7.2)' coords_co.txt '(2f10.4,1x,a1)' latlon headers_co.txt \
    '1931 1990' '1901 1930' 1 JFMAMJJASONDJFMAMJJASOND 00000113 NO 2 NO YES 0 0.50 0 \
    'DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    WGT   HPLP   NBOOT'
  printf '%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d\r\n' \
    PDSI 100 8 1700 5 1 2 90 2 2 2 1.0 0 10
} > "$dir/params.txt"
# Welcome read, no header creation, no header scan, no correlation scan, the parameter
# file by name.
printf '\n\n\n\ny\nparams.txt\n' > "$dir/stdin.txt"

echo "== whole run under the sanitizers: $exe"
status=0
(cd "$dir" &&
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  timeout 600 "$exe" < stdin.txt > stdout.txt 2> stderr.txt) || status=$?
if [ "$status" -ne 0 ] || grep -qE 'runtime error|ERROR: (Address|Leak)Sanitizer' "$dir/stderr.txt"; then
  tail -n 30 "$dir/stdout.txt"
  tail -n 80 "$dir/stderr.txt"
  echo "FAILED: sanitizer run (exit status $status)"
  exit 1
fi
if ! tail -n 1 "$dir/stdout.txt" | grep -q '^\*\*\* Exit '; then
  tail -n 30 "$dir/stdout.txt"
  echo "FAILED: sanitizer run did not reach the normal end"
  exit 1
fi
echo "== sanitizer run passed: $(ls "$dir" | grep -c '^GP#') per-point tables, no report"
