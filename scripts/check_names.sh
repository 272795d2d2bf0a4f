#!/usr/bin/env bash
# Fails when two headers of the libraries declare a type of the same name at
# namespace level. Every library unit lives in namespace cv7, so two such
# types in one program break the one-definition rule: the linker keeps one
# copy of their inline members, and the program runs with the other's layout
# (no compiler or linker reports it). Types nested in classes or kept inside
# a source file are not looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
dups=$(git ls-files '*.h' | grep -v '^tests/\|^fuzz/\|^bench/\|^tools/' |
  xargs grep -HE '^(struct|class|enum class|enum) [A-Za-z_][A-Za-z_0-9]*( final)? *(:[^;]*)?\{?$' |
  sed -E 's/^([^:]+):(struct|class|enum class|enum) ([A-Za-z_0-9]+).*/\3 \1/' | sort |
  awk '{n[$1]++; f[$1] = f[$1] " " $2} END {for (k in n) if (n[k] > 1) print "  " k ":" f[k]}')
if [ -n "$dups" ]; then
  echo "type names declared in more than one header:"
  echo "$dups"
  exit 1
fi
