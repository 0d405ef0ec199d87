#!/bin/bash
# Whole runs whose every output must stay byte for byte the same when the program is made
# faster. Each run is fed its console answers on standard input in a scratch folder of its
# own (inputs linked in) and leaves one checksum line (sha256) per file it wrote and per
# console stream (NAME.out, NAME.err), and a line with its exit status (NAME.status).
#
#   net-*  the generated network of tests/fixtures/identity (see make_network.py there):
#          field build NBOOT 0, boot build NBOOT 10, a header scan (field build) and a
#          correlation scan (boot build) over every header including the broken series,
#          and a reconstruction with them that stops at the first broken one;
#   co-*   the Colorado network (../shared/data/colorado from the repository root; left
#          out when absent): field build on all 42 points NBOOT 0, boot build on the first
#          3 NBOOT 20, a header scan.
#
# Usage: tests/identity/identity_runs.sh BUILD_DIR > LIST        writes the checksum list
#        tests/identity/identity_runs.sh --check LIST BUILD_DIR  compares against LIST (the
#          co-* lines only when the Colorado data is there); prints the differing lines
# BUILD_DIR holds vokrecon_boot and vokrecon_field. KEEP=1 keeps the scratch folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
check=
if [ "${1:-}" = --check ]; then
  check=$2
  shift 2
fi
[ $# = 1 ] || { echo "usage: $0 [--check LIST] BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
net=$root/tests/fixtures/identity
data=$root/../shared/data/colorado
. "$root/scripts/colorado_inputs.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok_identity_XXXXXX")
[ "${KEEP:-0}" = 1 ] && echo "scratch folder: $scratch" >&2 || trap 'rm -rf "$scratch"' EXIT

reconstruct='\n\n\n\ny\n%s\n'    # welcome, no header creation, no scans, parameter file
scan_headers='\n\ny\n\ny\n%s\n'
scan_correlations='\n\n\ny\ny\n%s\n'

# run NAME PROGRAM INPUTS ANSWERS PARAMS: one run in $scratch/NAME with the files of the
# folder INPUTS linked in; appends its checksum lines to $scratch/list.
run() {
  local name=$1 program=$2 inputs=$3 answers=$4 params=$5 dir=$scratch/$1 f status=0
  mkdir -p "$dir"
  for f in "$inputs"/*; do ln -s "$f" "$dir/"; done
  # shellcheck disable=SC2059
  (cd "$dir" && printf "$answers" "$params" |
    timeout 300 "$build/$program" >"$scratch/$name.out" 2>"$scratch/$name.err") || status=$?
  {
    (cd "$scratch" && sha256sum "$name.out" "$name.err")
    echo "exit-status-$status  $name.status"
    (cd "$scratch" && find "$name" -type f -print0 | xargs -0r sha256sum)
  } >>"$scratch/list"
}

run net-field vokrecon_field "$net" "$reconstruct" params_field.txt
run net-boot vokrecon_boot "$net" "$reconstruct" params.txt
run net-scan-headers vokrecon_field "$net" "$scan_headers" params_all.txt
run net-scan-corr vokrecon_boot "$net" "$scan_correlations" params_all.txt
run net-missing vokrecon_boot "$net" "$reconstruct" params_all.txt

if [ -d "$data" ]; then
  # colorado NAME POINTS NBOOT: the Colorado inputs with the first POINTS points flagged.
  colorado() { colorado_inputs "$data" "$scratch/in-$1" "$2" "$3" 1; }
  colorado field 42 0
  colorado boot 3 20
  run co-field vokrecon_field "$scratch/in-field" "$reconstruct" params.txt
  run co-boot vokrecon_boot "$scratch/in-boot" "$reconstruct" params.txt
  run co-scan-headers vokrecon_field "$scratch/in-field" "$scan_headers" params.txt
fi

LC_ALL=C sort -k2 "$scratch/list" >"$scratch/sorted"
if [ -z "$check" ]; then
  cat "$scratch/sorted"
  exit 0
fi
if [ -d "$data" ]; then
  LC_ALL=C sort -k2 "$check" >"$scratch/expected"
else
  echo "Colorado data not found at $data: its runs are left out" >&2
  grep -v '  co-' "$check" | LC_ALL=C sort -k2 >"$scratch/expected" || true
fi
if ! diff "$scratch/expected" "$scratch/sorted" >"$scratch/diff"; then
  echo "outputs differ from $check ('<' expected, '>' this build):" >&2
  cat "$scratch/diff" >&2
  exit 1
fi
echo "every output of $(grep -c '' "$scratch/sorted") checksummed files and streams matches $check"
