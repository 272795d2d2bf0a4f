#!/usr/bin/env bash
# Key words of a study archive that is a zip bomb: two entries of a
# gibibyte of zeros each, about 2 MB of archive. Their check records (zeros)
# are no word list's, so the run must stop at the first one having inflated
# little more than that record. Run once without a limit (time and peak
# memory) and once under an address-space limit (prlimit --as), where it
# must still answer (false) rather than die.
#
#   bench/zip_bomb_keywords.sh [BUILD_DIR] [LIMIT_MB]   (build, 100)
#
# BUILD_DIR must hold the built library (cmake --build BUILD_DIR --target
# CV7_General_API_DLL).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
limit_mb="${2:-100}"
library="$(find "$build" -name 'libCV7_General_API_DLL.so*' -type f | head -n 1)"
[ -n "$library" ] || { echo "no built library under $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work"  # a settings folder of its own: nothing of the user's is read

cc -O1 -I "$top/api/include" -o "$work/driver" "$top/bench/zip_bomb_keywords.c" -ldl

python3 - "$work/bomb.zip" <<'PY'
import sys, zipfile
zeros = bytes(1 << 20)
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ("a.lst", "b.lst"):
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w", force_zip64=True) as entry:
            for _ in range(1024):
                entry.write(zeros)
PY
echo "archive: $(stat -c %s "$work/bomb.zip") bytes, entries of 1 GiB each"

for i in $(seq 1 2000); do echo "the dog and the cat sat on a mat with a hat"; done > "$work/reference.txt"
"$work/driver" "$library" list "$work/reference.txt" "$work/reference.lst"

echo "without a limit:"
"$work/driver" "$library" keywords "$work/bomb.zip" "$work/reference.lst"
echo "under prlimit --as=${limit_mb} MB:"
prlimit --as=$((limit_mb << 20)) "$work/driver" "$library" keywords "$work/bomb.zip" "$work/reference.lst"
