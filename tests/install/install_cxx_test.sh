#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the runtime
# packages as a C++ user of the installation meets them:
#   - the packages' headers are installed under include/cv7, and all of
#     them compile against the installation alone;
#   - a C++ program found through find_package(CV7) builds, makes a styled
#     list box by its registered class name, fills it and saves its picture,
#     loading our libraries from the installation only.
#   install_cxx_test.sh BUILD_DIR CXX_COMPILER [EXTRA_FLAGS...]
set -euo pipefail
build="$(cd "$1" && pwd)"
cxx="$2"
shift 2
extra=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
unset LD_LIBRARY_PATH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
include="$prefix/include/cv7"
for header in components/styled_listbox/my_styled_tms_components.h components/richedit/rich_edit_with_links_u.h \
              stats_headings_dialogs/standard_headings.h platform/ui/component_registry.h; do
  [ -f "$include/$header" ] || fail "$header is not installed under include/cv7"
done
libdir="$(dirname "$(find "$prefix" -name 'libCV7StyledListboxPack.so.*' -type f -print -quit)")"
[ -d "$libdir" ] || fail "no libCV7StyledListboxPack installed"

mapfile -t headers < <(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort)
echo "== ${#headers[@]} installed headers, compiled against the installation"
compile_extra=()
for f in "${extra[@]}"; do
  case "$f" in -l* | -fsanitize-link-*) ;; *) compile_extra+=("$f") ;; esac
done
headers_arg="$(IFS=';'; echo "${headers[*]}")"
cmake -S "$here/cxx_package" -B "$work/cxx_package" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="${compile_extra[*]}" -DCMAKE_EXE_LINKER_FLAGS="${extra[*]}" \
  -DCV7_HEADERS_TO_CHECK="$headers_arg" >"$work/configure.log" || { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/cxx_package" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "build"; }

echo "== the program, run from the installation"
program="$work/cxx_package/styled_listbox_program"
loaded="$(LD_TRACE_LOADED_OBJECTS=1 "$program" | grep -E 'lib(CV7|Ravelbank7|cv7)' || true)"
[ -n "$loaded" ] || fail "the program loads none of our libraries"
if grep -v -F "=> $libdir/" <<<"$loaded" >&2; then fail "the libraries above do not come from $libdir"; fi
mkdir -p "$work/home" "$work/tmp" && chmod 700 "$work/home" "$work/tmp"
out="$(HOME="$work/home" TMPDIR="$work/tmp" "$program" "$work/box.png")" || fail "the program exited with $?"
[ "$out" = "TStyledListbox with 3 items; 10 classes of the package on Samples" ] || fail "the program printed '$out'"
[ "$(head -c 8 "$work/box.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "box.png is no PNG"
echo "$out"
