#!/usr/bin/env bash
# Fails when a source folder includes a folder above it, or a folder beside
# it at the same height.
#
# The order, lowest first (folders on one line are beside each other):
#   platform < platform/ui < suite/general < suite/{settings,lemmatiser,filestuff}
#   < stats_headings_dialogs < components/* < list_foundation < spreadsheet
#   < text_input < wordlist < concordance < keywords < grid < api
# A unit may include its own folder and any folder lower in the order. tests/,
# bench/, fuzz/ and tools/ sit above everything and are not read. Edges
# allowed against the order are listed in docs/ARCHITECTURE.md, in the fenced
# block that follows the line "Allowed layer exceptions:" (one
# "including/file -> included/file" a line, `#` starts a comment).
#
# Angle-bracket includes of a source folder (`#include <wordlist/x.h>`) are
# judged too, looked up from the top of the tree only.
#
# Exit 0 when clean; 1 with each offending edge as "file:line -> included"
# (and each listed exception that no include needs any more).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

ranks='
platform 0
platform/ui 1
suite/general 2
suite/settings 3
suite/lemmatiser 3
suite/filestuff 3
stats_headings_dialogs 4
components 5
list_foundation 6
spreadsheet 7
text_input 8
wordlist 9
concordance 10
keywords 11
grid 12
api 13
'

sources=(platform suite stats_headings_dialogs components list_foundation spreadsheet text_input wordlist
         concordance keywords grid api)
present=()
for d in "${sources[@]}"; do [ -d "$d" ] && present+=("$d"); done

exceptions="$(awk '
  /^Allowed layer exceptions:/ { armed = 1; next }
  armed && /^```/ { if (inside) exit; inside = 1; next }
  inside { sub(/#.*/, ""); gsub(/^[ \t]+|[ \t]+$/, ""); if ($0 != "") print }
' docs/ARCHITECTURE.md)"

{
  echo "@ranks"; echo "$ranks"
  echo "@exceptions"; echo "$exceptions"
  echo "@files"; find "${present[@]}" -type f
  echo "@includes"
  grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*(\"|<($(IFS='|'; echo "${sources[*]}"))/)" "${present[@]}" || true
} | awk '
  /^@ranks$/ { part = "r"; next }
  /^@exceptions$/ { part = "e"; next }
  /^@files$/ { part = "f"; next }
  /^@includes$/ { part = "i"; next }
  part == "r" && NF == 2 { rank[$1] = $2; next }
  part == "e" && NF { allowed[$0] = 1; next }
  part == "f" { exists[$0] = 1; next }
  part == "i" { check($0) }

  # The folder of a path: the longest ranked prefix ("components/x" counts as
  # its own folder at the rank of components/).
  function folder(path,   p, best, n, parts, i) {
    best = ""
    n = split(path, parts, "/")
    p = ""
    for (i = 1; i < n; i++) {
      p = (p == "" ? parts[i] : p "/" parts[i])
      if (p in rank) best = p
    }
    if (best == "components" && n > 2) best = "components/" parts[2]
    return best
  }
  function rank_of(f) { return (f ~ /^components\//) ? rank["components"] : rank[f] }
  function dirname(path) { sub(/\/[^\/]*$/, "", path); return path }
  # Quoted includes are looked up beside the including file first, then from
  # the top of the tree, as the compiler does.
  function resolve(from, inc,   beside) {
    beside = dirname(from) "/" inc
    while (beside ~ /\/\.\//) sub(/\/\.\//, "/", beside)
    while (beside ~ /[^\/.][^\/]*\/\.\.\//) sub(/[^\/.][^\/]*\/\.\.\//, "", beside)
    if (beside in exists) return beside
    if (inc in exists) return inc
    return ""
  }
  # A header that is not in the tree (generated, or a typo) is judged by the
  # folder its name points into.
  function check(line,   file, num, inc, target, note, ff, tf) {
    file = line; sub(/:.*/, "", file)
    num = line; sub(/^[^:]*:/, "", num); sub(/:.*/, "", num)
    inc = line; sub(/^[^:]*:[^:]*:/, "", inc)
    if (inc ~ /^[ \t]*#[ \t]*include[ \t]*</) {
      sub(/^[^<]*</, "", inc); sub(/>.*/, "", inc)
      target = (inc in exists) ? inc : ""
    } else {
      sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      target = resolve(file, inc)
    }
    note = ""
    if (target == "") { target = inc; note = " (not found)" }
    ff = folder(file); tf = folder(target)
    if (ff == "" || tf == "" || ff == tf) return
    if (rank_of(tf) < rank_of(ff)) return
    if ((file " -> " target) in allowed) { used[file " -> " target] = 1; return }
    bad[++nbad] = file ":" num " -> " target note
  }
  END {
    # An exception no edge needs any more is stale: the list must stay exact.
    for (e in allowed) if (!(e in used)) bad[++nbad] = e " (listed as allowed, no longer included)"
    for (i = 1; i <= nbad; i++) print bad[i]
    if (nbad) {
      printf "check_layers: %d edge(s) against the layer order or stale exception(s); see docs/ARCHITECTURE.md\n", nbad
      exit 1
    }
  }
'
