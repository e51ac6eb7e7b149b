#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) in build/fuzz and runs each for a bounded time from its seed
# corpus in fuzz/corpus/<target>. Fails on any crash, sanitizer report or
# broken rule. Needs clang and its runtime (Debian: libclang-rt-N-dev for
# clang N), which it installs as ./check does when they are missing.
#
#   fuzz/run.sh [seconds per target, default 60]
#
# New inputs found on the way go to build/fuzz/corpus/<target>, never into
# the repository; a crashing input is left as build/fuzz/crash-<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."
source misc/packages.sh
require clang clang-runtime cmake ninja-build

seconds=${1:-60}
build=build/fuzz
here=$PWD  # the targets that run the program work in a directory of their own
targets=(program fields atomnumber arguments)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DSPECTAL_FUZZ=ON -DSPECTAL_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for t in "${targets[@]}"; do
  echo "=== fuzz_$t: ${seconds} s ==="
  mkdir -p "$build/corpus/$t"
  # One process; -max_len keeps inputs DOSCAR-sized; -timeout catches hangs.
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$here/$build/crash-$t-" \
      "$here/$build/corpus/$t" "$here/fuzz/corpus/$t" 2>"$build/fuzz_$t.log"; then
    tail -n 60 "$build/fuzz_$t.log"
    echo "=== fuzz_$t: FAILED (log: $build/fuzz_$t.log) ==="
    status=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$build/fuzz_$t.log" || true
  fi
done
exit $status
