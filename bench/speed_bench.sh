#!/bin/bash
# Speed of whole runs, and their ratio to an earlier revision of the program built from git.
# Three runs, each timed with GNU time -v (wall-clock seconds, peak resident memory):
#   field-design   vokrecon_field, NBOOT 0, on a generated network of the design size
#                  (6000 grid points sharing 3000 chronologies, one season, every point
#                  processed);
#   field-colorado vokrecon_field, NBOOT 0, on the 42 points of the Colorado network
#                  (../shared/data/colorado, set up as in colorado_bench.sh);
#   boot-colorado  vokrecon_boot, NBOOT 100, on its first 5 points.
# With BASE=<git revision>, that revision is exported (git archive) into a scratch folder
# outside the tracked tree, built with the same options, and every run is made with both
# builds one right after the other; the table then gives base/current ratios (above 1: the
# current build is faster or smaller) and whether every output file and the console of the
# two runs are byte-identical.
#
# Usage: [BASE=<rev>] bench/speed_bench.sh [BUILD_DIR]   (default build-speed)
# Environment: CHECKED (ON: bounds-checked arrays, the default build; OFF), REPEAT (3: each
#   Colorado run is repeated and the median time kept; the design-size run once),
#   POINTS (6000), CHRONOLOGIES (3000), SPACING (0.25 degrees), SKIP_DESIGN=1 leaves out
#   the design-size run, KEEP=1 keeps the scratch folder, TMPDIR (where base builds and
#   scratch go; a base build is kept there and reused).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-speed}
checked=${CHECKED:-ON}
repeat=${REPEAT:-3}
points=${POINTS:-6000}
chronologies=${CHRONOLOGIES:-3000}
spacing=${SPACING:-0.25}
python=/usr/bin/python3
gnu_time=/usr/bin/time
data=$root/../shared/data/colorado
. "$root/scripts/colorado_inputs.sh"
tmp=${TMPDIR:-/tmp}

[ -x "$gnu_time" ] || { echo "GNU time not found: install the Debian package 'time'" >&2; exit 2; }
if [ "${SKIP_DESIGN:-0}" != 1 ] && ! "$python" -c "import numpy" 2>/dev/null; then
  echo "$python lacks numpy: install the Debian package 'python3-numpy'" >&2
  exit 2
fi

# build SRC DIR: a Release build of the two programs (incremental when DIR exists).
build_programs() {
  local src=$1 dir=$2
  mkdir -p "$dir"
  if ! { cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVOK_CHECKED="$checked" \
      -DVOK_TESTS=OFF && cmake --build "$dir" -j4 --target vokrecon_boot vokrecon_field; } \
      >"$dir/bench_build.log" 2>&1; then
    echo "build failed, see $dir/bench_build.log" >&2
    exit 2
  fi
}

build_programs "$root" "$build"
builds=(current)
declare -A bin=([current]=$build)
if [ -n "${BASE:-}" ]; then
  rev=$(git -C "$root" rev-parse --verify "$BASE^{commit}")
  base_dir=$tmp/vok_speed_base_${rev:0:12}_checked_$checked
  if [ ! -x "$base_dir/build/vokrecon_field" ] || [ ! -x "$base_dir/build/vokrecon_boot" ]; then
    rm -rf "$base_dir"
    mkdir -p "$base_dir/src"
    git -C "$root" archive "$rev" | tar -x -C "$base_dir/src"
    build_programs "$base_dir/src" "$base_dir/build"
  fi
  builds+=(base)
  bin[base]=$base_dir/build
  echo "base: $BASE = ${rev:0:12} (built in $base_dir/build)"
fi
echo "builds: Release, VOK_CHECKED=$checked; machine: $(nproc) cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

scratch=$(mktemp -d "$tmp/vok_speed_XXXXXX")
[ "${KEEP:-0}" = 1 ] && echo "scratch folder: $scratch" || trap 'rm -rf "$scratch"' EXIT

# Inputs of each case in $scratch/in/CASE; a run links them into a folder of its own.
cases=()
if [ "${SKIP_DESIGN:-0}" != 1 ]; then
  "$python" "$root/bench/gen_network.py" --out "$scratch/in/field-design" --points "$points" \
    --chronologies "$chronologies" --share --spacing "$spacing" --nboot 0 >/dev/null
  rm "$scratch/in/field-design/truth.txt"
  printf '\n\n\n\ny\nparams.txt\n' >"$scratch/in/field-design/stdin.txt"
  cases+=(field-design)
fi
# colorado NAME POINTS NBOOT: the Colorado inputs with the first POINTS points flagged.
colorado() {
  colorado_inputs "$data" "$scratch/in/$1" "$2" "$3" 0
  printf '\n\n\n\ny\nparams.txt\n' >"$scratch/in/$1/stdin.txt"
  cases+=("$1")
}
if [ -d "$data" ]; then
  colorado field-colorado 42 0
  colorado boot-colorado 5 100
else
  echo "Colorado data not found at $data: its runs are left out" >&2
fi
declare -A program=([field-design]=vokrecon_field [field-colorado]=vokrecon_field
  [boot-colorado]=vokrecon_boot)

# run CASE BUILD K: one timed run in $scratch/run/CASE-BUILD-K; its GNU time report goes
# to $scratch/run/CASE-BUILD-K.time.
run() {
  local case=$1 which=$2 k=$3 in=$scratch/in/$1 dir=$scratch/run/$1-$2-$3 f
  mkdir -p "$dir"
  for f in "$in"/*; do ln -s "$f" "$dir/"; done
  if ! (cd "$dir" && "$gnu_time" -v -o ../$case-$which-$k.time \
      "${bin[$which]}/${program[$case]}" <stdin.txt >console.txt 2>&1); then
    echo "$case with the $which build failed (see $dir)" >&2
    trap - EXIT
    exit 1
  fi
}

# measured CASE BUILD K: "seconds kbytes" of that run.
measured() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
      for (i = 1; i <= n; i++) s = s * 60 + t[i] }
    /Maximum resident set size/ { kb = $2 }
    END { print s, kb }' "$scratch/run/$1-$2-$3.time"
}

# same CASE: whether every file the two builds' first runs wrote is byte-identical; else
# the files that differ, or that only one of the runs wrote.
same() {
  local a=$scratch/run/$1-current-1 b=$scratch/run/$1-base-1 f differ=()
  while IFS= read -r -d '' f; do
    if [ ! -e "$b/$f" ]; then
      differ+=("${f#./} (current only)")
    elif ! cmp -s "$a/$f" "$b/$f"; then
      differ+=("${f#./}")
    fi
  done < <(cd "$a" && find . -type f -print0 | sort -z)
  while IFS= read -r -d '' f; do
    [ -e "$a/$f" ] || differ+=("${f#./} (base only)")
  done < <(cd "$b" && find . -type f -print0 | sort -z)
  if [ ${#differ[@]} -eq 0 ]; then
    echo identical
  else
    local IFS=,
    echo "differ: ${differ[*]}"
  fi
}

printf '\n%-15s %-8s %9s %9s %9s %9s  %s\n' run build seconds "peak MB" "time x" "memory x" \
  "outputs"
for case in "${cases[@]}"; do
  n=$repeat
  [ "$case" = field-design ] && n=1
  declare -A secs=() mem=()
  for ((k = 1; k <= n; k++)); do
    for which in "${builds[@]}"; do
      run "$case" "$which" "$k"
      read -r s kb < <(measured "$case" "$which" "$k")
      secs[$which]+="$s "
      mem[$which]=$kb
    done
  done
  declare -A med=()
  for which in "${builds[@]}"; do
    med[$which]=$(printf '%s\n' ${secs[$which]} | sort -g | awk '{ v[NR] = $1 }
      END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
  done
  if [ "$case" = field-design ]; then
    done_points=$(cat "$scratch/run/$case-current-1"/*_out.txt | grep -c '^   [A-Z]* *GRID POINT' || true)
    [ "$done_points" = "$points" ] ||
      echo "warning: the design-size run processed $done_points of $points grid points" >&2
  fi
  for which in "${builds[@]}"; do
    if [ "$which" = base ]; then
      awk -v c="$case" -v s="${med[base]}" -v k="${mem[base]}" -v s1="${med[current]}" \
        -v k1="${mem[current]}" -v o="$(same "$case")" 'BEGIN {
        printf "%-15s %-8s %9.2f %9.1f %9.2f %9.2f  %s\n", c, "base", s, k / 1024,
          (s1 > 0 ? s / s1 : 0), k / k1, o }'
    else
      awk -v c="$case" -v s="${med[current]}" -v k="${mem[current]}" 'BEGIN {
        printf "%-15s %-8s %9.2f %9.1f\n", c, "current", s, k / 1024 }'
    fi
  done
done
