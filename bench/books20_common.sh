# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the bench scripts that time the 1,320 texts of books20
# (run_parallel.sh, run_parallel_concordance.sh, run_machine_ceiling.sh):
# sourced, not run. Its variables are the sourcing script's, which sets
# `root` (the checkout) and `corpus` first. Rounds
# (CV7_PAR_RUNS, default 5) and the build folder (CV7_BENCH_BUILD, default
# build-bench):
runs="${CV7_PAR_RUNS:-5}"
build="${CV7_BENCH_BUILD:-$root/build-bench}"

# books20_prepare TARGET
# Makes $corpus/books20 when missing (bench/make_kjv_corpus.sh), configures
# $build with the benchmarks on and builds TARGET with CV7_BENCH_JOBS
# (default 2) jobs, fills the array `files` with the texts and reads them
# into the page cache. Exits when there are none.
books20_prepare() {
  local target="$1"
  [[ -d "$corpus/books20" ]] || bash "$root/bench/make_kjv_corpus.sh" "$corpus" >/dev/null
  cmake -S "$root" -B "$build" -G Ninja -DCV7_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target "$target" -j"${CV7_BENCH_JOBS:-2}" >/dev/null
  shopt -s nullglob
  files=("$corpus"/books20/*.txt)
  ((${#files[@]} > 0)) || { echo "no texts in $corpus/books20" >&2; exit 1; }
  cat "${files[@]}" >/dev/null
}

# The median of the numbers on standard input (separated by blanks).
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
