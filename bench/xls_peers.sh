#!/usr/bin/env bash
# Our workbook files against the spreadsheet peers: writing and reading a
# sheet of 62,500 rows x 16 columns (1,000,000 cells: an ISO date column,
# ten number columns, five columns of texts drawn from 10,000 distinct
# ones; fixed seed), and a quarter of it (250,000 cells) for the memory
# per cell.
#
#   bench/xls_peers.sh
#   CV7_PEER_RUNS=5 CV7_CPU=3 CV7_XLS_WORK=/tmp/xls_peers bench/xls_peers.sh
#
# Builds driver_xls in Release (-DCV7_BUILD_BENCH=ON, tests off) in
# $CV7_BENCH_BUILD (default build-bench-release) unless it is there, makes
# the sheets as TSV and CSV in $CV7_XLS_WORK (default /tmp/xls_peers), then
# runs round-robin, $CV7_PEER_RUNS rounds (default 3), keeping each step's
# best processor time (user + system) and its peak resident set size:
#   ours      from-tsv (the save alone, as the driver times it) and visit
#             (read and visit every cell) of our file and of gnumeric's;
#   ssconvert csv -> xls (gnumeric's file), xls -> xls and xls -> csv of
#             gnumeric's file: its write is the difference of the last two;
#   soffice   --headless --convert-to xls of the CSV (LibreOffice);
#   xlrd      open and visit every cell (type and value) of our file and of
#             gnumeric's, under /usr/bin/python3.
# A peer that is not installed is left out with a note; CV7_XLS_PEERS=0
# runs our steps alone (to compare two builds). CV7_CPU=N runs every timed
# program on core N only (taskset).
# Output: "cells<TAB>step<TAB>cpu_s<TAB>peak_kB" lines, then the ratios the
# targets ask for and our peak bytes per cell.
#
#   bench/xls_peers.sh books
#
# (also run after the timings) The peers on 200 generated workbooks: the
# spreadsheet test XlsPeerBooks.TwoHundred* writes them with
# CV7_XLS_PEER_DIR=$CV7_XLS_WORK/books (random rich texts whose runs meet
# the end of the SST record, numbers, dates, formulas of every operator and
# function with their known results, several sheets, half encrypted) and
# checks them with the library, msoffcrypto-tool and xlrd; here the
# encrypted ones are deciphered (msoffcrypto-tool) and every sheet is
# exported to CSV by `ssconvert --recalc -S` (gnumeric, formulas computed
# again) and by LibreOffice headless, and compared with what was written
# (bench/xls_peer_books.py); `ssconvert` without a sheet option must export
# the active sheet. spreadsheet_tests is built in $CV7_TEST_BUILD (default
# build) unless it is there.
set -euo pipefail
mode="${1:-all}"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CV7_BENCH_BUILD:-$root/build-bench-release}"
work="${CV7_XLS_WORK:-/tmp/xls_peers}"
runs="${CV7_PEER_RUNS:-3}"
python=/usr/bin/python3
pin=()
if [[ -n "${CV7_CPU:-}" ]]; then pin=(taskset -c "$CV7_CPU"); fi

driver="$build/bin/driver_xls"
if [[ "$mode" != books && ! -x "$driver" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCV7_BUILD_BENCH=ON -DCV7_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$build" -j3 --target driver_xls >/dev/null
fi
mkdir -p "$work"

make_sheet() {  # rows tsv csv
  "$python" - "$@" <<'EOF'
import datetime, random, sys
rows, tsv, csv = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(7)
letters = 'abcdefghijklmnopqrstuvwxyz'
texts, seen = [], set()
while len(texts) < 10000:
    t = ' '.join(''.join(rng.choice(letters) for _ in range(rng.randint(3, 9))) for _ in range(rng.randint(1, 3)))
    if t not in seen:
        seen.add(t)
        texts.append(t)
base = datetime.date(2000, 1, 1)
with open(tsv, 'w', newline='') as t_out, open(csv, 'w', newline='') as c_out:
    for _ in range(rows):
        fields = []
        for c in range(16):
            if c == 0:
                fields.append((base + datetime.timedelta(days=rng.randrange(9000))).isoformat())
            elif c % 3 == 1:
                fields.append(texts[rng.randrange(len(texts))])
            elif c % 3 == 2:
                fields.append(str(rng.randrange(-100000, 100000)))
            else:
                fields.append('%.4f' % rng.uniform(-1e6, 1e6))
        t_out.write('\t'.join(fields) + '\n')
        c_out.write(','.join(fields) + '\n')
EOF
}

cat >"$work/xlrd_visit.py" <<'EOF'
import sys
import xlrd
book = xlrd.open_workbook(sys.argv[1])
cells = 0
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            sheet.cell_type(r, c)
            sheet.cell_value(r, c)
            cells += 1
print(cells, 'cells')
EOF

declare -A best_cpu best_peak
note() { printf '%s\n' "$*" >&2; }

# Runs a step once; keeps the best processor time and the peak of that run.
# With a driver step the time is the one the driver prints for its own
# phases (given as a pattern), else the whole process's.
run_step() {  # key phase_pattern command...
  local key="$1" phase="$2"
  shift 2
  local out="$work/step.out" timing="$work/step.time"
  if ! /usr/bin/time -f "%U %S %M" -o "$timing" "${pin[@]}" "$@" >"$out" 2>&1; then
    note "$key failed:"
    tail -3 "$out" >&2
    return 0
  fi
  local user sys peak cpu
  read -r user sys peak <"$timing"
  if [[ -n "$phase" ]]; then
    cpu=$(grep -E "^($phase):" "$out" | awk '{s += $2} END {printf "%.3f", s}')
  else
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')
  fi
  note "$key: $cpu s, peak $peak kB"
  if [[ -z "${best_cpu[$key]:-}" ]] || awk -v a="$cpu" -v b="${best_cpu[$key]}" 'BEGIN {exit !(a < b)}'; then
    best_cpu[$key]=$cpu
    best_peak[$key]=$peak
  fi
}

have_ssconvert=0
have_soffice=0
have_xlrd=0
if [[ "${CV7_XLS_PEERS:-1}" != 0 ]]; then
  command -v ssconvert >/dev/null && have_ssconvert=1 || note "ssconvert (gnumeric) not installed: left out"
  command -v soffice >/dev/null && have_soffice=1 || note "soffice (LibreOffice) not installed: left out"
  "$python" -c 'import xlrd' 2>/dev/null && have_xlrd=1 || note "python3-xlrd not installed: left out"
fi

peer_books() {
  local tests_build="${CV7_TEST_BUILD:-$root/build}" books="$work/books"
  local tests="$tests_build/bin/spreadsheet_tests" helper="$root/bench/xls_peer_books.py"
  if [[ ! -x "$tests" ]]; then
    [[ -f "$tests_build/CMakeCache.txt" ]] || cmake -S "$root" -B "$tests_build" -G Ninja >/dev/null
    cmake --build "$tests_build" -j3 --target spreadsheet_tests >/dev/null
  fi
  rm -rf "$books"
  mkdir -p "$books"
  echo "== 200 generated workbooks: the library, msoffcrypto-tool and xlrd"
  CV7_XLS_PEER_DIR="$books" "$tests" --gtest_filter='XlsPeerBooks.TwoHundred*' | grep -E '^\[ +(OK|FAILED|SKIPPED) +\]|books' || true
  "$python" "$root/tests/spreadsheet/xls_peer_check.py" "$books/manifest.json" | tail -1
  "$python" "$helper" decrypt "$books/manifest.json" "$books/plain"
  local status=0
  if command -v ssconvert >/dev/null; then
    echo "== gnumeric: $(ssconvert --version 2>&1 | head -1)"
    mkdir -p "$books/ssconvert"
    local f b
    for f in "$books"/plain/*.xls; do
      b=$(basename "$f" .xls)
      ssconvert --recalc -S "$f" "$books/ssconvert/${b}_%n.csv" >/dev/null 2>&1 || note "ssconvert -S failed on $b"
      ssconvert "$f" "$books/ssconvert/${b}.default.csv" >/dev/null 2>&1 || note "ssconvert failed on $b"
    done
    "$python" "$helper" compare "$books/manifest.json" "ssconvert --recalc" "$books/ssconvert/{book}_{n}.csv" || status=1
    "$python" "$helper" active "$books/manifest.json" "$books/ssconvert/{book}_{n}.csv" \
      "$books/ssconvert/{book}.default.csv" || status=1
  else
    note "ssconvert (gnumeric) not installed: left out"
  fi
  if command -v soffice >/dev/null; then
    echo "== LibreOffice: $(soffice --version 2>&1 | head -1)"
    # Every sheet (the last field, -1), UTF-8, values not as shown.
    soffice --headless "-env:UserInstallation=file://$work/soffice_profile" \
      --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
      --outdir "$books/soffice" "$books"/plain/*.xls >/dev/null 2>&1 || note "soffice failed"
    "$python" "$helper" compare "$books/manifest.json" "LibreOffice" "$books/soffice/{book}-{name}.csv" || status=1
  else
    note "soffice (LibreOffice) not installed: left out"
  fi
  return $status
}

if [[ "$mode" == books ]]; then
  peer_books
  exit
fi

for cells in 250000 1000000; do
  rows=$((cells / 16))
  tsv="$work/sheet$cells.tsv"
  csv="$work/sheet$cells.csv"
  [[ -s "$tsv" && -s "$csv" ]] || make_sheet "$rows" "$tsv" "$csv"
  ours="$work/ours$cells.xls"
  gnumeric="$work/gnumeric$cells.xls"
  if ((have_ssconvert)) && [[ ! -s "$gnumeric" ]]; then
    ssconvert "$csv" "$gnumeric" >/dev/null 2>&1
  fi
  for ((round = 1; round <= runs; round++)); do
    run_step "$cells ours save" "save" "$driver" from-tsv "$tsv" "$ours"
    run_step "$cells ours read+visit (ours)" "read|visit" "$driver" visit "$ours"
    if ((have_ssconvert)); then
      run_step "$cells ours read+visit (gnumeric's)" "read|visit" "$driver" visit "$gnumeric"
      run_step "$cells ssconvert csv->xls" "" ssconvert "$csv" "$work/ss_from_csv.xls"
      run_step "$cells ssconvert xls->xls" "" ssconvert "$gnumeric" "$work/ss_copy.xls"
      run_step "$cells ssconvert xls->csv" "" ssconvert "$gnumeric" "$work/ss_copy.csv"
    fi
    if ((have_soffice)); then
      run_step "$cells soffice csv->xls" "" soffice --headless --convert-to xls --outdir "$work/soffice" "$csv"
    fi
    if ((have_xlrd)); then
      run_step "$cells xlrd read+visit (ours)" "" "$python" "$work/xlrd_visit.py" "$ours"
      if ((have_ssconvert)); then
        run_step "$cells xlrd read+visit (gnumeric's)" "" "$python" "$work/xlrd_visit.py" "$gnumeric"
      fi
    fi
  done
done

printf 'cells\tstep\tcpu_s\tpeak_kB\n'
for key in $(printf '%s\n' "${!best_cpu[@]}" | sort -t' ' -k1,1n -k2 | tr ' ' '|'); do
  k="${key//|/ }"
  printf '%s\t%s\t%s\t%s\n' "${k%% *}" "${k#* }" "${best_cpu[$k]}" "${best_peak[$k]}"
done

ratio() {  # numerator_key denominator_key label
  if [[ -n "${best_cpu[$1]:-}" && -n "${best_cpu[$2]:-}" ]]; then
    awk -v a="${best_cpu[$1]}" -v b="${best_cpu[$2]}" -v l="$3" 'BEGIN {printf "%s: %.1fx\n", l, a / b}'
  fi
}
echo
if [[ -n "${best_cpu[1000000 ssconvert xls->xls]:-}" && -n "${best_cpu[1000000 ssconvert xls->csv]:-}" ]]; then
  best_cpu[1000000 ssconvert write]=$(awk -v a="${best_cpu[1000000 ssconvert xls->xls]}" \
    -v b="${best_cpu[1000000 ssconvert xls->csv]}" 'BEGIN {printf "%.3f", a - b}')
  echo "ssconvert's write of 1M cells (xls->xls less xls->csv): ${best_cpu[1000000 ssconvert write]} s"
fi
ratio "1000000 ssconvert write" "1000000 ours save" "ours faster than ssconvert's write (target 10x)"
ratio "1000000 xlrd read+visit (ours)" "1000000 ours read+visit (ours)" \
  "ours faster than xlrd, our file (target 5x)"
ratio "1000000 xlrd read+visit (gnumeric's)" "1000000 ours read+visit (gnumeric's)" \
  "ours faster than xlrd, gnumeric's file (target 5x)"
for step in "ours save" "ours read+visit (ours)"; do
  for cells in 250000 1000000; do
    peak="${best_peak[$cells $step]:-}"
    [[ -n "$peak" ]] && awk -v p="$peak" -v n="$cells" -v s="$step" \
      'BEGIN {printf "%s, %d cells: peak %.0f bytes per cell\n", s, n, p * 1024 / n}'
  done
done

echo
peer_books
