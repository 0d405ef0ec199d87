#!/usr/bin/env bash
# Installs what the tests need, builds, runs every test, then runs the fuzz targets
# briefly under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# VOK_JOBS caps the parallel jobs of the builds and of CTest (all cores unless set).
. scripts/jobs.sh
bash scripts/setup.sh test

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOK_TESTS=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600) | tee build/ctest.log
# Without the real-data network beside the clone, the tests that run on it skip: say so.
skipped=$(grep -c '(Skipped)' build/ctest.log || true)
if [ "$skipped" -gt 0 ]; then
  echo "Note: $skipped tests skipped. They run on real data expected from the repository root"
  echo "at ../shared/data/colorado (the Colorado network) and ../shared/data/chronology-files"
  echo "(real chronology files), that is in a folder 'shared' beside the clone."
fi

# Fuzz targets: a separate clang++ build of the library with sanitizers.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOK_TESTS=OFF -DVOK_FUZZ=ON
cmake --build build-fuzz -j "$jobs"
fuzz_seconds=${VOK_FUZZ_SECONDS:-20}
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name for ${fuzz_seconds}s"
  if ! "$f" -max_total_time="$fuzz_seconds" "$corpus" > "build-fuzz/$name.log" 2>&1; then
    tail -n 60 "build-fuzz/$name.log"
    echo "FAILED: $name"
    exit 1
  fi
  grep -E '^Done|^#[0-9]+ *DONE' "build-fuzz/$name.log" | tail -n 1
done
# One whole run of the sanitizer build on a small Colorado set-up (skipped without the data).
bash scripts/sanitizer_run.sh build-fuzz
echo "All tests passed."
