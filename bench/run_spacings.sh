#!/usr/bin/env bash
# The library's word list with the huge-page advice on and off, beside the
# sort pipeline, in runs that follow each other and in runs a few seconds
# apart: the figures that choose the advice's default
# (platform/large_arrays.h).
#
#   bench/run_spacings.sh FILE_OR_FOLDER [ROUNDS [GAP_SECONDS]]
#   CV7_WORDLIST_CMD=build/bin/driver_wordlist bench/run_spacings.sh /tmp/kjv/zipf.txt 7 5
#
# For each spacing (0 s, then GAP_SECONDS, default 5) it runs ROUNDS rounds
# (default 5). A round runs each contender once, in an order that turns
# round every round (A B C, then C B A), so that all of them share the
# machine's good and bad moments; in the spaced runs the script sleeps GAP
# seconds before every run, so the kernel (and on a virtual machine the
# host) has time to take back the memory the run before freed. Contenders:
#   advice_on    the word-list program with CV7_HUGE_PAGES=1
#   advice_off   the word-list program with CV7_HUGE_PAGES=0
#   sort_pipe    tr -cs 'A-Za-z' '\n' | tr a-z A-Z | sort | uniq -c (files only)
# The word-list program is $CV7_WORDLIST_CMD (default
# build/bin/driver_wordlist, made with -DCV7_BUILD_BENCH=ON), run with the
# file or folder as its only argument. Everything runs with LC_ALL=C and its
# output to /dev/null; the text is read once first (warm page cache).
#
# Output, per spacing: the load (uptime) before and after, then per
# contender the median wall, user and system seconds, and per round the
# ratio of each word-list run to the round's pipeline run (or to advice_on
# for a folder), with the median of those ratios: the medians of
# alternating pairs. Exit status 1 when a run failed, 2 on bad usage.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $# -lt 1 || $# -gt 3 ]]; then
  echo "usage: $0 FILE_OR_FOLDER [ROUNDS [GAP_SECONDS]]" >&2
  exit 2
fi
target="$1"
rounds="${2:-5}"
gap="${3:-5}"
driver="${CV7_WORDLIST_CMD:-$top/build/bin/driver_wordlist}"
[[ -e "$target" ]] || { echo "error: $target does not exist" >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "error: ROUNDS must be a positive integer" >&2; exit 2; }
[[ "$gap" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "error: GAP_SECONDS must be a number" >&2; exit 2; }
[[ -x "$driver" ]] || { echo "error: $driver is not an executable (build driver_wordlist, or set CV7_WORDLIST_CMD)" >&2; exit 2; }

exec python3 - "$target" "$rounds" "$gap" "$driver" <<'PY'
import os, resource, statistics, subprocess, sys, time

target, rounds, gap, driver = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
env = dict(os.environ, LC_ALL="C")

contenders = [
    ("advice_on", [driver, target], dict(env, CV7_HUGE_PAGES="1")),
    ("advice_off", [driver, target], dict(env, CV7_HUGE_PAGES="0")),
]
if os.path.isfile(target):
    pipe = "tr -cs 'A-Za-z' '\\n' < \"$1\" | tr a-z A-Z | sort | uniq -c"
    contenders.append(("sort_pipe", ["bash", "-c", pipe, "sort_pipe", target], env))
base = "sort_pipe" if os.path.isfile(target) else "advice_on"

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def run(cmd, run_env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(cmd, env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.stderr.write(f"error: {cmd[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}\n")
        sys.exit(1)
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime

# Warm the page cache.
for path in [target] if os.path.isfile(target) else [os.path.join(target, n) for n in sorted(os.listdir(target))]:
    if os.path.isfile(path):
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass

print(f"# {target}: {rounds} rounds per spacing; {os.cpu_count()} cores")
for spacing in (0.0, gap):
    print(f"\nspacing {spacing:g} s: load {load()} (1, 5, 15 min) before")
    times = {name: [] for name, _, _ in contenders}
    ratios = {name: [] for name, _, _ in contenders if name != base}
    for r in range(rounds):
        order = contenders if r % 2 == 0 else list(reversed(contenders))
        this_round = {}
        for name, cmd, run_env in order:
            if spacing > 0:
                time.sleep(spacing)
            this_round[name] = run(cmd, run_env)
            times[name].append(this_round[name])
        for name in ratios:
            ratios[name].append(this_round[name][0] / this_round[base][0])
    for name, _, _ in contenders:
        wall = statistics.median(t[0] for t in times[name])
        user = statistics.median(t[1] for t in times[name])
        system = statistics.median(t[2] for t in times[name])
        print(f"  {name:<11} wall {wall:7.3f} s  user {user:7.3f} s  sys {system:7.3f} s")
    for name, values in ratios.items():
        shown = " ".join(f"{v:.2f}" for v in values)
        print(f"  {name} / {base}: median {statistics.median(values):.2f}x  (rounds: {shown})")
    print(f"  load {load()} after")
PY
