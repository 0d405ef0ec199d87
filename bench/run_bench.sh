#!/bin/bash
# Whole-run benchmark: generates a synthetic network (bench/gen_network.py), runs
# vokrecon_field with NBOOT 0 and vokrecon_boot with NBOOT 100 on it, and prints the
# grid points per second and the peak memory (maximum resident set size, GNU time -v)
# of each run. Fails when a run does not end normally or when the boot build's peak
# memory reaches 1 GB.
#
# Usage: bench/run_bench.sh [BUILD_DIR]
#   BUILD_DIR holds vokrecon_boot and vokrecon_field; when they are missing it is
#   configured (Release, unchecked arrays, no tests) and built. Default: build-bench.
# Environment: POINTS (40), CHRONOLOGIES (150), MINS (25), SEED (7), BOOT_NBOOT (100),
#   KEEP=1 keeps the scratch folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
points=${POINTS:-40}
chronologies=${CHRONOLOGIES:-150}
mins=${MINS:-25}
seed=${SEED:-7}
boot_nboot=${BOOT_NBOOT:-100}
python=/usr/bin/python3
gnu_time=/usr/bin/time

if [ ! -x "$gnu_time" ]; then
  echo "GNU time not found at $gnu_time: install the Debian package 'time'" >&2
  exit 2
fi
if ! "$python" -c "import numpy" 2>/dev/null; then
  echo "$python lacks numpy: install the Debian package 'python3-numpy'" >&2
  exit 2
fi
if [ ! -x "$build/vokrecon_boot" ] || [ ! -x "$build/vokrecon_field" ]; then
  mkdir -p "$build"
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOK_CHECKED=OFF \
      -DVOK_TESTS=OFF && cmake --build "$build" -j2 --target vokrecon_boot vokrecon_field; } \
      >"$build/bench_build.log" 2>&1; then
    echo "build failed, see $build/bench_build.log" >&2
    exit 2
  fi
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok_bench_XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$scratch"' EXIT
else
  echo "scratch folder: $scratch"
fi

echo "network: $points grid points, $chronologies chronologies, one season (JJA)," \
  "MINS $mins, NLAG 2, seed $seed"
printf '%-16s %6s %7s %10s %12s %14s\n' program NBOOT points seconds "points/s" "peak MB"

status=0
# run NAME PROGRAM NBOOT: one generated network and one run in its own folder.
run() {
  local name=$1 program=$2 nboot=$3 dir=$scratch/$1
  "$python" "$root/bench/gen_network.py" --out "$dir" --points "$points" \
    --chronologies "$chronologies" --mins "$mins" --seed "$seed" --nboot "$nboot" >/dev/null
  printf '\n\n\n\ny\nparams.txt\n' >"$dir/stdin.txt"
  local rc=0
  (cd "$dir" && "$gnu_time" -v -o time.txt "$build/$program" <stdin.txt >stdout.txt 2>stderr.txt) ||
    rc=$?
  if [ "$rc" != 0 ]; then
    echo "$program ended with status $rc (see $dir)" >&2
    status=1
    return
  fi
  local done_points seconds kbytes
  done_points=$(cat "$dir"/*_out.txt | grep -c '^   PDSI GRID POINT' || true)
  # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:19.84"
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$dir/time.txt")
  kbytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
  awk -v p="$program" -v nb="$nboot" -v n="$done_points" -v s="$seconds" -v k="$kbytes" \
    'BEGIN { printf "%-16s %6d %7d %10.2f %12.2f %14.1f\n", p, nb, n, s,
             (s > 0 ? n / s : 0), k / 1024 }'
  if [ "$done_points" != "$points" ]; then
    echo "$program processed $done_points of $points grid points" >&2
    status=1
  fi
  if [ "$program" = vokrecon_boot ] && [ "$kbytes" -ge 1048576 ]; then
    echo "vokrecon_boot peak memory ${kbytes} kB is not below 1 GB" >&2
    status=1
  fi
}

run field vokrecon_field 0
run boot vokrecon_boot "$boot_nboot"
exit $status
