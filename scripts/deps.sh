#!/usr/bin/env bash
# Installs the Debian packages a build needs, skipping those already
# present. Runs apt-get only when something is missing.
#   scripts/deps.sh            the library, the example caller, the tests and
#                              the benchmarks (scripts/test.sh)
#   scripts/deps.sh --library  only what the library and the example caller
#                              need to build and run (scripts/run_example.sh)
#   scripts/deps.sh --fuzz     the default set and clang with its sanitizer
#                              and libFuzzer runtimes (scripts/fuzz.sh)
#   scripts/deps.sh --bench    the default set, the King James Bible of the
#                              benchmark corpora (bench/make_kjv_corpus.sh) and
#                              LibreOffice Calc for the checks run by hand
#                              (scripts/check_user_tables.sh)
set -euo pipefail
# Configuring the tree needs every library below (the cairo/pango canvas is
# configured though only the tests link it); the speech library is loaded
# at run time, its headers are needed to build.
library=(
  build-essential cmake ninja-build ccache pkg-config
  libicu-dev libzip-dev zlib1g-dev nettle-dev libfontconfig-dev
  libcairo2-dev libpango1.0-dev libgsf-1-dev libespeak-ng-dev
)
# The tests (fonts to render with, PDF and speech checks, the spreadsheet
# readers they compare with), the benchmarks and a faster linker.
tests=(
  lld fonts-dejavu-core poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox
  python3-xlrd python3-olefile python3-msoffcrypto-tool
)
case "${1:-}" in
  --library) packages=("${library[@]}") ;;
  --fuzz) packages=("${library[@]}" "${tests[@]}" clang libclang-rt-14-dev) ;;
  --bench) packages=("${library[@]}" "${tests[@]}" bible-kjv bible-kjv-text libreoffice-calc-nogui) ;;
  --style) packages=("${library[@]}" "${tests[@]}" clang-format clang-tidy) ;;
  "") packages=("${library[@]}" "${tests[@]}") ;;
  *)
    echo "usage: scripts/deps.sh [--library | --fuzz | --style | --bench]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
