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

# Fails when a helper that has one home is written again outside it: the
# UTF-16 text-file form (signature FF FE; platform/utf16_text), the path
# conversion of wide names (platform/wide_path) and the cut of a name part
# at '/', '\' and '|' (platform/file_names). Tests, benchmarks and fuzz
# targets make such files as fixtures and are not read. The enciphered-text
# format starts with the same two bytes but is not text
# (suite/general/enciphered_texts.cpp).
copies=$(git ls-files '*.h' '*.cpp' '*.inc' | grep -v '^tests/\|^fuzz/\|^bench/' |
  grep -v '^platform/utf16_text\.\|^platform/wide_path\.\|^platform/file_names\.\|^suite/general/enciphered_texts\.cpp$' |
  xargs awk '
    FNR == 1 { prev = "" }
    /\{ *0[xX][fF][fF], *0[xX][fF][eE] *\}/ || /= *0[xX][fF][eE][fF][fF];/ || /(<<|write\() *"\\[xX][fF][fF]\\[xX][fF][eE]"/ ||
    (prev ~ /push_back\(0[xX][fF][fF]\)/ && /push_back\(0[xX][fF][eE]\)/) {
      print "  " FILENAME ":" FNR ": the UTF-16 text-file signature (platform/utf16_text.h)"
    }
    /path\((std::)?Utf16ToUtf8\(/ || /Utf8ToUtf16\([A-Za-z_.>-]*(\.|->)(string|native)\(\)\)/ {
      print "  " FILENAME ":" FNR ": a wide name converted by hand (platform/wide_path.h)"
    }
    /find_last_of\(u"\/\\\\\|"\)/ { print "  " FILENAME ":" FNR ": a name part cut by hand (platform/file_names.h)" }
    { prev = $0 }
  ')
if [ -n "$copies" ]; then
  echo "helpers written again outside their one home:"
  echo "$copies"
  exit 1
fi
