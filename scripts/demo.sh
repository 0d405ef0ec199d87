#!/usr/bin/env bash
# Installs what the build needs, builds both programs and runs vokrecon_boot on the
# example answers in examples/, in the scratch folder scratch/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc 2>/dev/null || echo 2)" --target vokrecon_boot vokrecon_field
mkdir -p scratch/demo
cd scratch/demo
status=0
../../build-demo/vokrecon_boot < ../../examples/startup_answers.txt || status=$?
echo
echo "Exit status: $status. Files written in scratch/demo:"
ls -l
