#!/usr/bin/env bash
# Fails when a line touched since the style base is not as clang-format
# (.clang-format) would write it, or when clang-tidy (.clang-tidy) reports
# anything on a touched line of a changed library unit.
#
# The style base is the commit named in scripts/style-base (the first word of
# its first line that is not a comment). It is a commit of main, so a fresh
# clone of main has it; a shallow clone that lacks it fails with a message
# saying so. "Touched" means changed between that commit and the working
# tree, so every change merged since it is judged, whoever made it. The base
# was main when the gate came in, and every change made since then was
# formatted with `git clang-format --style=file main` (the same per-line
# rule), so work merged after it passes. Untouched lines are never judged:
# old code is reformatted only when someone works on it.
#
# The base only moves forward, to a commit of main on which this check
# passes: move it when the changed set makes the check slow (clang-tidy
# parses each changed unit, about 6 seconds a unit on two cores).
#
# clang-tidy needs the compile commands of a configured build
# (CMAKE_EXPORT_COMPILE_COMMANDS, on in the top CMakeLists.txt): those of
# $CV7_STYLE_BUILD (default build/), configured here as scripts/test.sh
# configures it when it has none yet (configuring compiles nothing). It
# judges the library folders (those .clang-tidy's header filter names), and
# in them only the touched lines, of the changed .cpp files and the headers
# they include, as the formatter does: a finding on an old line does not
# stop the work on a new one.
#
#   scripts/check_style.sh          both checks
# Environment: CV7_STYLE_BASE (a commit, instead of scripts/style-base),
# CV7_STYLE_BUILD (the build folder), CV7_STYLE_JOBS (clang-tidy processes,
# default 2).
# Exit 0 when clean; 1 with the formatter's diff and clang-tidy's findings.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

base="${CV7_STYLE_BASE:-$(sed -e 's/#.*//' scripts/style-base | awk 'NF { print $1; exit }')}"
if [ -z "$base" ] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check_style: the style base '$base' (scripts/style-base) is not a commit of this clone" \
       "(a shallow clone? fetch more history)" >&2
  exit 2
fi
build="${CV7_STYLE_BUILD:-build}"
jobs="${CV7_STYLE_JOBS:-2}"
failed=0

# git clang-format answers 0 either way; a clean run says one of these.
formatted="$(git clang-format --style=file --diff "$base" 2>&1)"
case "$formatted" in
  "no modified files to format" | "clang-format did not modify any files") ;;
  *)
    echo "$formatted"
    echo "check_style: lines touched since $base are not formatted; run: git clang-format --style=file $base"
    failed=1
    ;;
esac

library='^(platform|suite|stats_headings_dialogs|components|list_foundation|spreadsheet|text_input|wordlist|concordance|keywords|grid|api|tools)/'
# The touched lines of each changed file, as clang-tidy's line filter:
# [{"name":"api/x.cpp","lines":[[first,last],...]},...]
line_filter="$(git diff -U0 --no-color --no-ext-diff --diff-filter=AMR "$base" -- '*.cpp' '*.h' '*.inc' |
  awk -v lib="$library" '
    /^\+\+\+ / { name = substr($2, 3); if (name !~ lib) name = ""; next }
    /^@@ / && name != "" {
      split($3, r, ","); first = substr(r[1], 2); count = (2 in r) ? r[2] : 1
      if (count == 0) next
      if (!(name in ranges)) order[++n] = name
      ranges[name] = ranges[name] (name in ranges && ranges[name] != "" ? "," : "") "[" first "," first + count - 1 "]"
    }
    END {
      printf "["
      for (i = 1; i <= n; i++) printf "%s{\"name\":\"%s\",\"lines\":[%s]}", (i > 1 ? "," : ""), order[i], ranges[order[i]]
      printf "]"
    }')"
mapfile -t units < <(git diff --name-only --no-color --diff-filter=AMR "$base" -- '*.cpp' | grep -E "$library" || true)

if ((${#units[@]})) && [ "$line_filter" != "[]" ]; then
  if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -G Ninja -DCV7_WERROR=ON -DCV7_BUILD_TESTS=ON >/dev/null
  fi
  # A unit outside the configured build (a benchmark, a fuzz target) has no
  # compile command to parse it with.
  known=()
  for u in "${units[@]}"; do
    if grep -qF "\"file\": \"$top/$u\"" "$build/compile_commands.json"; then known+=("$u"); fi
  done
  if ((${#known[@]})); then
    if ! printf '%s\n' "${known[@]}" |
         xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
           --line-filter="$line_filter" 2> >(grep -v ' generated\.$' >&2); then
      echo "check_style: clang-tidy reports findings on lines touched since $base"
      failed=1
    fi
  fi
fi
exit "$failed"
