#!/usr/bin/env bash
# The merged word list under memory limits: it answers (true or false) and
# never dies, and a word of hundreds of megabytes costs little memory.
#
#   bench/run_memory_limits.sh
#   CV7_BENCH_BUILD=build CV7_MEMORY_DIR=/data/mem bench/run_memory_limits.sh
#
# Builds driver_wordlist (-DCV7_BUILD_BENCH=ON) in $CV7_BENCH_BUILD (default
# build-bench-release, Release), or runs the one $CV7_DRIVER names, and
# writes its texts in $CV7_MEMORY_DIR
# (default a temporary folder, removed at the end; about 430 MB), then:
#   1. types.txt, 3,000,000 distinct words, with 100 dispersion divisions,
#      under prlimit --as of 2 GiB: the driver must end by itself with exit
#      status 0 (a list) or 1 (no list, the reason logged); a signal or an
#      uncaught exception fails the check.
#   2. long.txt, 400 MiB of "a" then " tail", without a limit: the peak
#      resident set size must stay under 100 MB (the driver's own figure).
#   3. 400 texts of 20,000 words each on 8 worker threads, under prlimit
#      --as of 768 MiB (the one-thread run needs about 400): the list must
#      be byte for byte the one-thread list made without a limit.
# Output: "case<TAB>exit<TAB>seconds<TAB>peak_kB<TAB>driver's line" per case
# and "ok" or "FAILED: ..." lines; the exit status is 0 when both hold.
# Not part of CI: it takes a few minutes and some 500 MB of disk.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CV7_BENCH_BUILD:-$root/build-bench-release}"
limit_bytes=$((2 * 1024 * 1024 * 1024))
peak_limit_kb=$((100 * 1000))

command -v prlimit >/dev/null || { echo "error: prlimit is missing (Debian package 'util-linux')" >&2; exit 1; }

if [[ -n "${CV7_DRIVER:-}" ]]; then
  driver="$CV7_DRIVER"
else
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV7_BUILD_BENCH=ON -DCV7_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target driver_wordlist >/dev/null
  driver="$build/bin/driver_wordlist"
fi

if [[ -n "${CV7_MEMORY_DIR:-}" ]]; then
  dir="$CV7_MEMORY_DIR"
  mkdir -p "$dir"
else
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' EXIT
fi

# 3,000,000 distinct words of letters (base 26 of the word's number,
# "b" first so no two coincide), twelve a line.
if [[ ! -f "$dir/types.txt" ]]; then
  python3 - "$dir/types.txt" <<'EOF'
import sys
letters = "abcdefghijklmnopqrstuvwxyz"
with open(sys.argv[1] + ".part", "w", encoding="ascii") as out:
    line = []
    for i in range(3_000_000):
        w, v = "b", i
        while True:
            w += letters[v % 26]
            v //= 26
            if v == 0:
                break
        line.append(w)
        if len(line) == 12:
            out.write(" ".join(line) + "\n")
            line = []
    if line:
        out.write(" ".join(line) + "\n")
EOF
  mv "$dir/types.txt.part" "$dir/types.txt"
fi
if [[ ! -d "$dir/many" ]]; then
  python3 - "$dir/many.part" <<'EOF'
import os, random, sys
os.makedirs(sys.argv[1])
rng = random.Random(7)
vocabulary = ["".join(rng.choice("abcdefghij") for _ in range(rng.randint(2, 9))) for _ in range(30_000)]
for t in range(400):
    words = [vocabulary[min(int(rng.paretovariate(1.1)), len(vocabulary)) - 1] for _ in range(20_000)]
    with open(os.path.join(sys.argv[1], f"t{t:03d}.txt"), "w", encoding="ascii") as out:
        out.write(" ".join(words) + "\n")
EOF
  mv "$dir/many.part" "$dir/many"
fi
if [[ ! -f "$dir/long.txt" ]]; then
  { head -c $((400 * 1024 * 1024)) /dev/zero | tr '\0' 'a'; printf ' tail'; } >"$dir/long.txt.part"
  mv "$dir/long.txt.part" "$dir/long.txt"
fi

failed=0
# Runs the driver; prints the case's line; leaves the exit status in $status
# and the peak in $peak.
run_case() {
  local name="$1"
  shift
  local start end
  start=$(date +%s.%N)
  set +e
  "$@" >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
  end=$(date +%s.%N)
  peak=$(awk -F'\t' '$1 == "peak_rss_kb" { print $2 }' "$dir/err")
  printf '%s\t%d\t%.2f\t%s\t%s\n' "$name" "$status" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "${peak:-?}" \
    "$(tr '\n' ' ' <"$dir/out")"
}

printf 'case\texit\tseconds\tpeak_kB\tdriver\n'
run_case "3M types, 100 divisions, --as 2GiB" prlimit --as="$limit_bytes" -- "$driver" "$dir/types.txt" --divisions 100
if [[ "$status" -ne 0 && "$status" -ne 1 ]]; then
  echo "FAILED: the driver died (exit $status): $(tail -n 3 "$dir/err" | tr '\n' ' ')"
  failed=1
else
  echo "ok: it answered $([[ $status -eq 0 ]] && echo true || echo false)"
fi

run_case "400 MiB word" "$driver" "$dir/long.txt"
if [[ "$status" -ne 0 || -z "$peak" || "$peak" -ge "$peak_limit_kb" ]]; then
  echo "FAILED: exit $status, peak ${peak:-?} kB (limit $peak_limit_kb kB)"
  failed=1
else
  echo "ok: peak $peak kB"
fi
CV7_WORKERS=1 "$driver" "$dir/many" --list "$dir/many_one.tsv" >/dev/null 2>&1
run_case "400 texts, 8 workers, --as 768MiB" prlimit --as=$((768 * 1024 * 1024)) -- \
  env CV7_WORKERS=8 "$driver" "$dir/many" --list "$dir/many_eight.tsv"
if [[ "$status" -ne 0 ]] || ! cmp -s "$dir/many_one.tsv" "$dir/many_eight.tsv"; then
  echo "FAILED: exit $status; the list of 8 workers under the limit is not the one-thread list"
  failed=1
else
  echo "ok: the one-thread list"
fi
exit "$failed"
