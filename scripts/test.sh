#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the whole suite: once in a release
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then runs every
# fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

echo "== release build and tests"
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

echo "== sanitizer build and tests"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_SANITIZE=ON -DTL_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900

echo "== fuzz targets"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTL_BUILD_FUZZ=ON -DTL_BUILD_TESTS=OFF -DTL_BUILD_BENCH=OFF
seconds=${TL_FUZZ_SECONDS:-10}
# The targets that read a path write each input to a file, and the archive target unpacks
# every entry to disk: in a memory-backed folder where there is one, so that the disk's
# own pace does not set theirs.
fuzztmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$fuzztmp"' EXIT
export TMPDIR=$fuzztmp
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/${name#fuzz_}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "-- $name (${seconds}s)"
  # The loaders accept pictures up to 2^28 pixels, whose 16-bit RGBA frame is one 2 GiB
  # block (left untouched by a damaged file): single blocks up to 4 GiB are allowed, the
  # resident-memory limit stays libFuzzer's 2 GiB.
  # Its speed is the final stats line; a failure shows the fuzzer's report.
  log=$(mktemp)
  if ! "$target" -max_total_time="$seconds" -malloc_limit_mb=4096 -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep '^stat::average_exec_per_sec' "$log"
  rm -rf "$corpus" "$log"
done
echo "== all tests passed"
