#!/bin/bash
# Whole-run benchmark on the real Colorado network (../shared/data/colorado from the
# repository root): vokrecon_field with NBOOT 0 on all 42 grid points and vokrecon_boot
# with NBOOT 100 on the first 5, June-August precipitation, calibration 1931-1990,
# verification 1901-1930, NLAG 2, SCREEN 90. Prints seconds per grid point and peak memory
# (GNU time -v) of each run and, with PROFILE=1 and perf installed, the share of the boot
# run's samples in screening, the eigen-analysis (htdql) and the verification routines
# (by function name; linreg and meansd are counted with screening, their main caller).
#
# Usage: bench/colorado_bench.sh [BUILD_DIR]   (default build-bench; built as in run_bench.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
data=$root/../shared/data/colorado
. "$root/scripts/colorado_inputs.sh"
gnu_time=/usr/bin/time
[ -d "$data" ] || { echo "Colorado data not found at $data" >&2; exit 2; }
[ -x "$gnu_time" ] || { echo "GNU time not found: install the Debian package 'time'" >&2; exit 2; }
if [ ! -x "$build/vokrecon_boot" ] || [ ! -x "$build/vokrecon_field" ]; then
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOK_CHECKED=OFF -DVOK_TESTS=OFF \
    >"$build/bench_build.log" 2>&1
  cmake --build "$build" -j2 --target vokrecon_boot vokrecon_field >>"$build/bench_build.log" 2>&1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok_colorado_XXXXXX")
[ "${KEEP:-0}" = 1 ] && echo "scratch folder: $scratch" || trap 'rm -rf "$scratch"' EXIT

# setup DIR POINTS NBOOT: inputs of one run (the first POINTS points flagged).
setup() {
  colorado_inputs "$data" "$1" "$2" "$3" 0
  printf '\n\n\n\ny\nparams.txt\n' >"$1/stdin.txt"
}

# run NAME PROGRAM POINTS NBOOT [PREFIX...]: one timed run.
run() {
  local name=$1 program=$2 npoints=$3 nboot=$4 dir=$scratch/$1
  shift 4
  setup "$dir" "$npoints" "$nboot"
  (cd "$dir" && "$gnu_time" -v -o time.txt "$@" "$build/$program" <stdin.txt >stdout.txt \
    2>stderr.txt) || { echo "$program failed (see $dir)" >&2; trap - EXIT; exit 1; }
  local seconds kbytes
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$dir/time.txt")
  kbytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
  awk -v p="$program" -v nb="$nboot" -v n="$npoints" -v s="$seconds" -v k="$kbytes" \
    'BEGIN { printf "%-16s %6d %7d %10.2f %14.3f %10.1f\n", p, nb, n, s, s / n, k / 1024 }'
}

printf '%-16s %6s %7s %10s %14s %10s\n' program NBOOT points seconds "s per point" "peak MB"
run field vokrecon_field 42 0
run boot vokrecon_boot 5 100

if [ "${PROFILE:-0}" = 1 ] && command -v perf >/dev/null; then
  dir=$scratch/boot
  (cd "$dir" && perf record -q -o perf.data "$build/vokrecon_boot" <stdin.txt >/dev/null 2>&1)
  echo "share of the boot run's samples (perf, by function):"
  perf report -i "$dir/perf.data" --no-children --sort symbol --stdio 2>/dev/null |
    awk '/%/ && $1 ~ /%$/ { p = $1; sub(/%/, "", p); s = $0;
      if (s ~ /Screen|robcor|rankcor|rankti|hpsort|hpsrt2|biweight|biwgt|linreg|meansd|lagmat/) scr += p;
      else if (s ~ /htdql|pcaeig|eigsgn|corrmat|pcscor/) eig += p;
      else if (s ~ /Verify|verstat|cvsimple|cvpcr|hatmat|crout|lusolv/) ver += p;
      else if (s ~ /merep|meprep|qsindx|whrand|fmod|xintrp|trimmed/) boot += p }
      END { printf "  screening %.1f%%, eigen-analysis %.1f%%, verification %.1f%%, bootstrap draws %.1f%%\n",
            scr, eig, ver, boot }'
fi
