#!/usr/bin/env bash
# The checks .ci/run runs must pass on the tree and fail on each kind of fault
# they are there to catch: each is run on a copy of the library folders (a git
# repository of its own, so the style check has a base to judge against) with
# one fault planted at a time, then the copy is put back.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir "$tree"
(cd "$top" && git ls-files -z --cached --others --exclude-standard -- CMakeLists.txt scripts docs .clang-format .clang-tidy \
   platform suite stats_headings_dialogs \
   components list_foundation spreadsheet text_input wordlist concordance keywords grid api tools |
   xargs -0 tar -cf -) | tar -xf - -C "$tree"
cd "$tree"
git init -q
git config user.email checks@localhost
git config user.name checks
git config commit.gpgsign false
git add -A && git commit -qm base
git rev-parse HEAD > scripts/style-base
git add scripts/style-base && git commit -qm "style base"

# clang-tidy parses the planted units with these commands instead of a
# configured build's.
mkdir build
unit_commands() {
  local first=1
  echo "["
  for u in "$@"; do
    [ $first = 1 ] || echo ","
    first=0
    printf '{"directory": "%s", "command": "c++ -std=c++20 -I%s -c %s -o /dev/null", "file": "%s"}\n' \
      "$tree" "$tree" "$tree/$u" "$tree/$u"
  done
  echo "]"
}
export CV7_STYLE_BUILD="$tree/build"

failures=0
# expect pass|fail WHAT PATTERN COMMAND...: a failure must also say PATTERN,
# so that a check that breaks for another reason is not taken for one that
# caught the fault.
expect() {
  local want=$1 what=$2 pattern=$3 rc=0 out
  shift 3
  out="$("$@" 2>&1)" || rc=$?
  if [ "$want" = pass ] && [ $rc = 0 ]; then
    echo "ok: $what passes"
  elif [ "$want" = fail ] && [ $rc = 1 ] && grep -qE -- "$pattern" <<<"$out"; then
    echo "ok: $what fails"
  else
    echo "WRONG: $what (exit $rc, wanted $want)"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}
restore() {
  git reset -q --hard
  git clean -qfd -e build
}

expect pass "check_layers on the tree" "" bash scripts/check_layers.sh
expect pass "check_names on the tree" "" bash scripts/check_names.sh
expect pass "check_docs on the tree" "" bash scripts/check_docs.sh
# Without clang-format and clang-tidy (scripts/deps.sh --style) the style
# cases are left out and the test reports itself skipped.
style=1
command -v clang-format >/dev/null && command -v clang-tidy >/dev/null || style=0
expect_style() { if [ $style = 1 ]; then expect "$@"; fi; }
expect_style pass "check_style on the tree" "" bash scripts/check_style.sh

# A new unit, formatted and clean, in the changed set.
cat > platform/planted_unit.cpp <<'CPP'
#include <string>

namespace cv7 {
std::size_t PlantedLength(const std::string& text) { return text.size(); }
}  // namespace cv7
CPP
unit_commands platform/planted_unit.cpp > build/compile_commands.json
git add platform/planted_unit.cpp
expect_style pass "check_style on a clean new unit" "" bash scripts/check_style.sh

echo '#include "api/api_state.h"' >> platform/log_sink.cpp
expect fail "an upward quoted include" "platform/log_sink.cpp:[0-9]+ -> api/api_state.h" bash scripts/check_layers.sh
restore
echo '#include <wordlist/wordlist_tree.h>' >> text_input/work_derived.cpp
expect fail "an upward include in angle brackets" "text_input/work_derived.cpp:[0-9]+ -> wordlist/wordlist_tree.h" \
  bash scripts/check_layers.sh
restore
echo '#include "suite/lemmatiser/planted.h"' >> suite/settings/ravelbank.cpp
expect fail "an include beside at the same height" "suite/settings/ravelbank.cpp:[0-9]+ -> suite/lemmatiser/planted.h" \
  bash scripts/check_layers.sh
restore

printf 'namespace cv7 {\nstruct TPlantedTwice {\n  int a;\n};\n}  // namespace cv7\n' > platform/planted_a.h
printf 'namespace cv7 {\nstruct TPlantedTwice {\n  long b;\n};\n}  // namespace cv7\n' > grid/planted_b.h
git add platform/planted_a.h grid/planted_b.h
expect fail "one type name in two headers" "TPlantedTwice: .*planted_b.h .*planted_a.h" bash scripts/check_names.sh
restore

# Helpers with one home, written again.
cat >> wordlist/per_text_names.cpp <<'CPP'
std::vector<std::uint8_t> PlantedReport() { return {0xFF, 0xFE}; }
CPP
expect fail "a UTF-16 text-file writer outside its unit" "per_text_names.cpp:[0-9]+: the UTF-16 text-file signature" \
  bash scripts/check_names.sh
restore
printf 'void Planted(std::vector<std::uint8_t>& b) {\n  b.push_back(0xFF);\n  b.push_back(0xFE);\n}\n' \
  >> concordance/concord_file.cpp
expect fail "a signature pushed byte by byte" "concord_file.cpp:[0-9]+: the UTF-16 text-file signature" \
  bash scripts/check_names.sh
restore
echo 'std::filesystem::path Planted(WideView n) { return std::filesystem::path(Utf16ToUtf8(n)); }' >> api/ini_file_u.cpp
expect fail "a path conversion outside its unit" "ini_file_u.cpp:[0-9]+: a wide name converted by hand" \
  bash scripts/check_names.sh
restore
echo 'WideView Planted(WideView n) { return n.substr(n.find_last_of(u"/\\|") + 1); }' >> keywords/keywords_compute.cpp
expect fail "a name-part cut outside its unit" "keywords_compute.cpp:[0-9]+: a name part cut by hand" \
  bash scripts/check_names.sh
restore

# The map of the library folders in docs/ARCHITECTURE.md.
sed -i 's,^## concordance/$,## concordance pieces,' docs/ARCHITECTURE.md
expect fail "a library folder without its section" "concordance/: no \"## concordance/\" section" \
  bash scripts/check_docs.sh
restore
printf '\n## planted_gone/\nA folder that is not built.\n' >> docs/ARCHITECTURE.md
expect fail "a section for a folder that is not built" "## planted_gone/: not a library folder" bash scripts/check_docs.sh
restore
sed -i 's,^## keywords/$,## planted_swap/,; s,^## grid/$,## keywords/,; s,^## planted_swap/$,## grid/,' docs/ARCHITECTURE.md
expect fail "sections out of the layer order" "## keywords/: after ## grid/" bash scripts/check_docs.sh
restore
echo 'add_subdirectory(planted_folder)' >> CMakeLists.txt
expect fail "a new library folder without a section" "planted_folder/: no" bash scripts/check_docs.sh
restore

printf 'namespace cv7 {\nint   PlantedBadlyFormatted( int x ){return x;}\n}  // namespace cv7\n' > platform/planted_unit.cpp
unit_commands platform/planted_unit.cpp > build/compile_commands.json
git add platform/planted_unit.cpp
expect_style fail "an unformatted new line" "not formatted" bash scripts/check_style.sh
restore

sed -i 's/^namespace cv7 {$/namespace cv7 {\nint PlantedTouched( int x ) { return x; }/' platform/log_sink.cpp
expect_style fail "an unformatted line in an old unit" "PlantedTouched" bash scripts/check_style.sh
restore

cat > platform/planted_unit.cpp <<'CPP'
#include <string>

namespace cv7 {
std::size_t PlantedLength(std::string text) { return text.size(); }
}  // namespace cv7
CPP
unit_commands platform/planted_unit.cpp > build/compile_commands.json
git add platform/planted_unit.cpp
expect_style fail "a clang-tidy finding on a new line" "performance-unnecessary-value-param" bash scripts/check_style.sh
restore

if [ $failures != 0 ]; then
  echo "$failures check(s) did not answer as they should"
  exit 1
fi
if [ $style = 0 ]; then
  echo "the style check's cases were skipped: clang-format or clang-tidy is not installed"
  exit 77
fi
