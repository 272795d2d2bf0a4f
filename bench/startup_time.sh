#!/usr/bin/env bash
# Start-up cost of the analysis library, beside `wc -w` on the same text.
#
#   bench/startup_time.sh TEXT [RUNS [LIBRARY...]]
#
# For each library (default: build/lib/libCV7_General_API_DLL.so), prints
# the number of shared objects a load maps and the median and the best wall
# time and processor time (user + system) of RUNS runs (default 20) of
#   - a bare load: a tiny C program that dlopens the library and closes it;
#   - the example caller's word list of TEXT (the cv7_example in bin/ beside
#     the library's folder, else build/bin/cv7_example; its settings file as
#     scripts/run_example.sh gives it, in a private home);
# then the same for two floors of any C++ program here (one that writes a
# line, and one that also opens an ICU collator) and for `wc -w TEXT`. Our libraries find each other beside
# themselves ($ORIGIN), so a copy of a build's lib/ (and bin/) made before a
# change loads its own companions, and the loader searches no further
# folders than an installed program's would. Name two libraries (e.g.
# such copies from before and after a change) to compare them in one run on
# the same machine load; on a busy machine the processor time is the
# steadier figure. Needs cc, c++ with the ICU headers, python3 and a built
# example caller.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 TEXT [RUNS [LIBRARY...]]" >&2
  exit 2
fi
text="$1"
runs="${2:-20}"
shift $(($# >= 2 ? 2 : 1))
libraries=("$@")
if ((${#libraries[@]} == 0)); then libraries=("$top/build/lib/libCV7_General_API_DLL.so"); fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/corvan7" "$work/config" "$work/state" "$work/run" "$work/tmp" "$work/out"
chmod 700 "$work"/*
cp "$top/tools/example_settings.ini" "$work/home/corvan7/cv7controller.ini"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"

cat >"$work/bare_load.c" <<'EOF'
#include <dlfcn.h>
#include <stdio.h>
int main(int argc, char** argv) {
  void* h = argc > 1 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : NULL;
  if (h == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  return dlclose(h) == 0 ? 0 : 2;
}
EOF
cc -O2 -o "$work/bare_load" "$work/bare_load.c" -ldl
# The floor of any C++ program here: one that only writes a line, and one
# that also opens an ICU collator, as a sorted word list must.
cat >"$work/cpp_floor.cpp" <<'EOF'
#include <iostream>
#ifdef WITH_COLLATOR
#include <unicode/ucol.h>
#endif
int main() {
  bool ok = true;
#ifdef WITH_COLLATOR
  UErrorCode e = U_ZERO_ERROR;
  UCollator* c = ucol_open("en", &e);
  ok = U_SUCCESS(e);
  ucol_close(c);
#endif
  std::cout << (ok ? "ok" : "no collator") << '\n';
  return ok ? 0 : 1;
}
EOF
c++ -O2 -o "$work/cpp_floor" "$work/cpp_floor.cpp"
c++ -O2 -DWITH_COLLATOR -o "$work/cpp_collator_floor" "$work/cpp_floor.cpp" -licui18n -licuuc

python3 - "$runs" "$work" "$top/build/bin/cv7_example" "$text" "${libraries[@]}" <<'PY'
import os, resource, statistics, subprocess, sys, time

runs, work, default_example, text = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
libraries = sys.argv[5:]

def environment(lib):
    return dict(os.environ)

def example_of(lib):
    beside = os.path.join(os.path.dirname(os.path.abspath(lib)), "..", "bin", "cv7_example")
    return beside if os.access(beside, os.X_OK) else default_example

def objects_mapped(lib):
    # The dynamic loader's own list of what a load brings, this library included.
    out = subprocess.run(["ldd", lib], env=environment(lib), capture_output=True, text=True, check=True).stdout
    return sum(1 for line in out.splitlines() if line.strip() and "linux-vdso" not in line) + 1

def timed(name, cmd, env=None):
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, env=env)
    subprocess.run(cmd, **quiet)  # warms the page cache
    wall, cpu = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(cmd, **quiet)
        wall.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    print(f"{name}\n  wall median {statistics.median(wall):.3f} s, best {min(wall):.3f} s;"
          f" cpu median {statistics.median(cpu):.3f} s, best {min(cpu):.3f} s")

for lib in libraries:
    env = environment(lib)
    print(f"{lib}: {objects_mapped(lib)} shared objects mapped by a load")
    timed(f"bare load {lib}", [f"{work}/bare_load", lib], env)
    timed(f"word list {lib}", [example_of(lib), "--library", lib, "--out", f"{work}/out", "--top", "5", text], env)
timed("a C++ program writing a line", [f"{work}/cpp_floor"])
timed("a C++ program opening an ICU collator", [f"{work}/cpp_collator_floor"])
timed(f"wc -w {text}", ["wc", "-w", text])
PY
