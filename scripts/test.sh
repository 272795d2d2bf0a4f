#!/usr/bin/env bash
# Installs what is needed, configures, builds (warnings are errors) and runs
# every test.
#   scripts/test.sh            ordinary build in build/ (g++)
#   scripts/test.sh --sanitize AddressSanitizer + UBSan build in
#                              build-sanitize/ (clang), which also builds the
#                              fuzz targets: scripts/fuzz.sh runs them from
#                              there with CV7_FUZZ_BUILD=build-sanitize
#   scripts/test.sh --thread   ThreadSanitizer build in build-tsan/ (clang),
#                              for the worker threads; not run by CI
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

build=build
# Tests on explicitly: scripts/run_example.sh configures the same build
# folder without them.
flags=(-DCV7_WERROR=ON -DCV7_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  bash scripts/deps.sh --fuzz
  build="build-sanitize"
  # -O1 and line tables only, as the sanitizers advise: reports keep their
  # file and line, and the build takes far less time than -O2 -g.
  san_flags="-O1 -gline-tables-only -DNDEBUG"
  flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCV7_BUILD_FUZZ=ON
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$san_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$san_flags")
elif [ "${1:-}" = "--thread" ]; then
  bash scripts/deps.sh --fuzz
  build="build-tsan"
  # In CMAKE_<LANG>_FLAGS, so that the build sees the sanitizer and lets the
  # shared libraries leave its runtime's symbols to the program.
  flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread
          -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")
  export TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp"
else
  bash scripts/deps.sh
  # Line tables rather than full debug information: a failing test still
  # shows file and line, and g++ compiles the library about a third faster.
  g_flags="-O2 -g1 -DNDEBUG"
  flags+=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=$g_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$g_flags")
fi
export CCACHE_BASEDIR="$top"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The test programs share a precompiled header: ccache caches the units
# built with it only when told not to mind its definitions and time macros.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
jobs="$(nproc)"
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
