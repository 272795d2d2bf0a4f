#!/usr/bin/env bash
# The source-text viewer's steps side by side with command-line peers on the
# same tagged text:
#   loading                 vs  iconv -f UTF-16LE -t UTF-8 | wc -l
#   greying every tag       vs  grep -o '<[^>]*>' | wc -l        (UTF-8 copy)
#   colouring 100 key words vs  grep -o -w -i -F -f words | wc -l (UTF-8 copy)
# and 10^6 position mappings on their own. Run once on the text and once on
# the text doubled, to show how each step grows.
#
#   bench/run_source_text_vs_peers.sh KJV_DIR [COPIES]
#
# KJV_DIR holds kjv.txt of bench/make_kjv_corpus.sh. The text is kjv.txt with
# every verse reference put in a tag ("<Ge1:1> In the beginning ..."),
# repeated COPIES times (default 5, about 46 MB as UTF-16), saved as UTF-16
# with a byte-order mark and CR LF breaks. The key words are the words of
# frequency ranks 51 to 150 of the text (the commonest fifty would colour
# half the text). Peers are timed best of 3.
set -euo pipefail

[[ $# -ge 1 ]] || { echo "usage: $0 KJV_DIR [COPIES]" >&2; exit 2; }
kjv="$1/kjv.txt"
copies="${2:-5}"
[[ -f "$kjv" ]] || { echo "no $kjv (make it with bench/make_kjv_corpus.sh)" >&2; exit 1; }

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCV7_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_source_text -j3 >/dev/null
bin="$build/bin/bench_source_text"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

best_of_3() {  # prints the best wall time in ms of the command
  local best="" start end ms i
  for i in 1 2 3; do
    start="$(date +%s%N)"
    bash -c "$1" >/dev/null
    end="$(date +%s%N)"
    ms=$(((end - start) / 1000000))
    if [[ -z "$best" || "$ms" -lt "$best" ]]; then best="$ms"; fi
  done
  echo "$best"
}

run_one() {
  local n="$1" utf8="$tmp/tagged$1.txt" utf16="$tmp/tagged$1.utf16.txt"
  : >"$utf8"
  for ((i = 0; i < n; i++)); do sed -E 's/^([^ ]+) /<\1> /; s/$/\r/' "$kjv" >>"$utf8"; done
  { printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$utf8"; } >"$utf16"
  tr -c "A-Za-z'\n" '\n' <"$utf8" | grep -v '^$' | tr 'A-Z' 'a-z' | sort | uniq -c | sort -k1,1nr -k2 |
    sed -n '51,150p' | awk '{ print $2 }' >"$tmp/words"
  # JSON, not CSV: the CSV reporter refuses benchmarks with different counters.
  CV7_SOURCE_TEXT="$utf16" CV7_SOURCE_WORDS="$tmp/words" "$bin" --benchmark_format=json 2>/dev/null >"$tmp/bench.json"
  ms_of() {  # the real time in ms of the benchmark whose name starts with $1
    /usr/bin/python3 -c 'import json,sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].startswith(sys.argv[2]):
        f={"ns":1e-6,"us":1e-3,"ms":1.0,"s":1e3}[b["time_unit"]]; print(int(b["real_time"]*f)); break' "$tmp/bench.json" "$1"
  }
  local load map grey colour
  load="$(ms_of BM_Load)"
  map="$(ms_of BM_PositionMappings)"
  grey="$(ms_of BM_GreyEveryTag)"
  colour="$(ms_of BM_Colour100KeyWords)"
  local p_load p_grey p_colour
  p_load="$(best_of_3 "iconv -f UTF-16LE -t UTF-8 '$utf16' | wc -l")"
  p_grey="$(best_of_3 "grep -o '<[^>]*>' '$utf8' | wc -l")"
  p_colour="$(best_of_3 "grep -o -w -i -F -f '$tmp/words' '$utf8' | wc -l")"
  printf '%s copies, %s bytes UTF-16\n' "$n" "$(stat -c %s "$utf16")"
  printf '  %-22s %8s ms   peer %8s ms\n' "loading" "$load" "$p_load" "greying every tag" "$grey" "$p_grey" \
    "colouring 100 words" "$colour" "$p_colour"
  printf '  %-22s %8s ms\n' "10^6 mappings" "$map"
}

run_one "$copies"
run_one "$((copies * 2))"
