#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a user of the
# installed library meets it:
#   - every library is installed with a versioned soname, and no run path
#     points into the build folder (the libraries find each other through
#     $ORIGIN);
#   - every library installed is built by the example caller's target, so
#     the install works after scripts/run_example.sh as after a full build;
#   - the analysis library exports exactly the functions cv7_api.h declares;
#   - a C program builds with `pkg-config --cflags --libs cv7`, another with
#     find_package(CV7), and both run against the installation alone.
#   install_test.sh BUILD_DIR C_COMPILER [EXTRA_C_FLAGS...]
set -euo pipefail
build="$(cd "$1" && pwd)"
cc="$2"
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
api="$(find "$prefix" -name 'libCV7_General_API_DLL.so' -print -quit)"
[ -n "$api" ] || fail "no libCV7_General_API_DLL.so installed"
libdir="$(dirname "$api")"
[ -f "$prefix/include/cv7_api.h" ] || fail "cv7_api.h not installed under include/"

echo "== sonames and run paths"
for name in CV7_General_API_DLL CV7GeneralRuntimePack2 CV7StyledListboxPack CV7RicheditPack \
            CV7GeneralRuntimePack1 Ravelbank7 CV7CorvantisLemmatiser CV7MyFileStuff cv7platform; do
  file="$(find "$libdir" -maxdepth 1 -type f -name "lib$name.so.*" -print -quit)"
  [ -n "$file" ] || fail "lib$name is not installed"
  dynamic="$(readelf -d "$file")"
  soname="$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
  [[ "$soname" =~ ^lib$name\.so\.[0-9]+$ ]] || fail "$file: soname '$soname' is not versioned"
  [ -e "$libdir/$soname" ] || fail "$file: no $soname beside it"
  runpath="$(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' <<<"$dynamic")"
  [ "$runpath" = '$ORIGIN' ] || fail "$file: run path '$runpath' (wanted \$ORIGIN)"
  ! grep -qF "$build" <<<"$dynamic" || fail "$file: its dynamic section names the build folder"
done

echo "== what the example caller's build makes is all the installation needs"
# scripts/run_example.sh builds only the example caller (and what it
# depends on) before the README's install command: every library installed
# must be among what that target builds.
if [ -f "$build/build.ninja" ] && command -v ninja >/dev/null; then
  built="$(ninja -C "$build" -t inputs cv7_example)"
  while IFS= read -r file; do
    grep -qxF "lib/$(basename "$file")" <<<"$built" ||
      fail "$(basename "$file") is installed but not built by the cv7_example target"
  done < <(find "$libdir" -maxdepth 1 -type f -name 'lib*.so*')
else
  echo "(not a Ninja build: not checked)"
fi

echo "== exports of the analysis library"
declared="$(sed -n 's/^CV7_API [^(]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$prefix/include/cv7_api.h" | sort)"
# A sanitizer build adds its own hooks (__asan_*, __ubsan_*, ...); they are not ours.
exported="$(nm -D --defined-only "$api" | awk '{print $NF}' | grep -v '^__' | sort)"
[ -n "$declared" ] || fail "no CV7_API function found in cv7_api.h"
if [ "$declared" != "$exported" ]; then
  diff <(echo "$declared") <(echo "$exported") | head -20 >&2
  fail "the exports differ from the functions cv7_api.h declares (< declared only, > exported only)"
fi
echo "$(wc -l <<<"$exported") functions, as declared"

# The library's folders (settings, temporary files, log) go into the sandbox.
mkdir -p "$work/home" "$work/config" "$work/state" "$work/run" "$work/tmp"
chmod 700 "$work/home" "$work/config" "$work/state" "$work/run" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
       XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
printf 'the cat and the hat\nthe end\n' >"$work/text.txt"

# Runs a built program on the text; it must load our libraries from the
# installation only and find the expected first row.
check_program() {
  local program="$1"
  local loaded
  loaded="$(LD_TRACE_LOADED_OBJECTS=1 "$program" | grep -E 'lib(CV7|Ravelbank7|cv7platform)' || true)"
  [ -n "$loaded" ] || fail "$program: loads none of our libraries"
  if grep -v -F "=> $libdir/" <<<"$loaded" >&2; then fail "$program: the libraries above do not come from $libdir"; fi
  local out
  out="$("$program" "$work/text.txt")" || fail "$program exited with $?"
  [ "$out" = "rows 5, first THE 3" ] || fail "$program printed '$out'"
  echo "$out"
}

cflags=(-std=c11 -Wall -Wextra -Werror "${extra[@]}")
# The flags that mean something when compiling (the rest only link).
compile_extra=()
for f in "${extra[@]}"; do
  case "$f" in -l* | -fsanitize-link-*) ;; *) compile_extra+=("$f") ;; esac
done

echo "== built with pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
read -r -a pc <<<"$(pkg-config --cflags --libs cv7)"
"$cc" "${cflags[@]}" "$here/wordlist_program.c" -o "$work/by_pkg_config" "${pc[@]}" \
  -Wl,-rpath,"$(pkg-config --variable=libdir cv7)"
check_program "$work/by_pkg_config"

echo "== built with find_package"
cmake -S "$here/find_package" -B "$work/find_package" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="${compile_extra[*]}" -DCMAKE_EXE_LINKER_FLAGS="${extra[*]}" >"$work/configure.log" || { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/find_package" >"$work/build.log" || { cat "$work/build.log" >&2; fail "build"; }
check_program "$work/find_package/by_find_package"
