#!/usr/bin/env bash
# Builds the fuzz tree and runs every fuzz target for a while.
#   scripts/fuzz.sh [SECONDS [TARGET...]]     default 20 seconds, every target
# Environment:
#   CV7_FUZZ_PARALLEL=N   run N targets at a time (default 1)
#   CV7_FUZZ_BUILD=DIR    the build folder (default build-fuzz; the sanitizer
#                         build of scripts/test.sh --sanitize, build-sanitize,
#                         holds the fuzz targets too and is reused as it is)
#   CV7_FUZZ_TIMEOUT=S    an input running longer than S seconds is a
#                         finding (default 60; raise it on a loaded machine)
#
# The libraries are built with clang for libFuzzer's coverage feedback and
# with AddressSanitizer and UBSan (-DCV7_BUILD_FUZZ=ON; a new tree without
# the tests). Each target starts from the seeds cv7_fuzz_seeds writes and
# from its corpus of earlier runs (DIR/corpus/<target>, kept, so a later run
# goes on where an earlier one stopped). Inputs that crash go to DIR/findings/<target>/, the
# run's output to DIR/logs/<target>.log. HOME, the XDG folders and TMPDIR
# point into DIR/sandbox while the targets run.
#
# Prints one line per target: executions, executions per second, corpus
# size and the outcome. Exits non-zero when any target found something.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh --fuzz

seconds="${1:-20}"
shift || true
build="${CV7_FUZZ_BUILD:-build-fuzz}"
parallel="${CV7_FUZZ_PARALLEL:-1}"
timeout="${CV7_FUZZ_TIMEOUT:-60}"

export CCACHE_BASEDIR="$top"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The test programs share a precompiled header: ccache caches the units
# built with it only when told not to mind its definitions and time macros.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
# A new fuzz tree leaves the tests out; a tree that exists keeps its own
# choices (the sanitizer build keeps its tests).
first=()
if [ ! -f "$build/CMakeCache.txt" ]; then first=(-DCV7_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCV7_BUILD_FUZZ=ON \
  "${first[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

bin="$top/$build/bin"
if (($# == 0)); then
  set -- $(cd "$bin" && ls fuzz_* | sort)
fi

sandbox="$top/$build/sandbox"
rm -rf "$sandbox"
mkdir -p "$sandbox"/{home,config,data,state,cache,tmp}
chmod 700 "$sandbox"/*
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_STATE_HOME="$sandbox/state" XDG_CACHE_HOME="$sandbox/cache" TMPDIR="$sandbox/tmp"
unset XDG_RUNTIME_DIR
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

seeds="$top/$build/seeds"
rm -rf "$seeds"
"$bin/cv7_fuzz_seeds" "$seeds"
mkdir -p "$top/$build/logs"

# One target: libFuzzer with its corpus first (new inputs are written
# there) and its seeds second; the summary line goes to DIR/logs/<t>.line.
run_target() {
  local t="$1"
  local corpus="$top/$build/corpus/$t" findings="$top/$build/findings/$t/" log="$top/$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$seeds/$t"
  local rc=0
  "$bin/$t" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 -artifact_prefix="$findings" \
    "$corpus" "$seeds/$t" >"$log" 2>&1 || rc=$?
  local execs rate units outcome
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  units="$(ls "$corpus" | wc -l)"
  if ((rc == 0)); then
    outcome="nothing found"
  else
    outcome="FOUND (exit $rc): $(grep -m1 -E 'ERROR: |runtime error:|fuzz property broken|terminate called' "$log" || echo 'see log')"
    outcome="$outcome; $(ls -t "$findings" | head -1)"
  fi
  printf '%-24s %12s execs %8s/s %6s corpus  %s\n' "$t" "${execs:-0}" "${rate:-0}" "$units" "$outcome" \
    >"$top/$build/logs/$t.line"
  return "$rc"
}

failed=0
running=0
pids=()
names=()
for t in "$@"; do
  run_target "$t" &
  pids+=($!)
  names+=("$t")
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done

echo "fuzzing, $seconds s per target (logs in $build/logs, findings in $build/findings):"
for t in "${names[@]}"; do cat "$top/$build/logs/$t.line"; done
exit "$failed"
