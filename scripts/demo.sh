#!/usr/bin/env bash
# Installs what the build needs, builds both programs and runs a whole reconstruction with
# vokrecon_boot on the example network examples/network (see its README.md), in a fresh
# copy of it at scratch/demo; then lists the result files the run wrote and its exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
# VOK_JOBS caps the parallel jobs of the build (all cores unless set).
. scripts/jobs.sh
bash scripts/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_TESTS=OFF >/dev/null
cmake --build build-demo -j "$jobs" --target vokrecon_boot vokrecon_field
rm -rf scratch/demo
mkdir -p scratch
cp -R examples/network scratch/demo
cd scratch/demo
status=0
../../build-demo/vokrecon_boot < answers.txt || status=$?
echo
echo "Result files written in scratch/demo:"
# Everything in the folder that the example itself does not hold.
written=()
for f in *; do
  [ -e "../../examples/network/$f" ] || written+=("$f")
done
if [ ${#written[@]} -gt 0 ]; then ls -l -- "${written[@]}"; else echo "(none)"; fi
echo "Exit status of vokrecon_boot: $status"
exit "$status"
