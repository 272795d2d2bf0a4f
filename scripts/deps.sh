#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those
# already present. Runs apt-get only when something is missing.
#   scripts/deps.sh          the build, the tests and the benchmarks
#   scripts/deps.sh --fuzz   the same and clang with its sanitizer and
#                            libFuzzer runtimes (scripts/fuzz.sh)
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libicu-dev libzip-dev zlib1g-dev nettle-dev libfontconfig-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  libespeak-ng-dev espeak-ng sox
  libgsf-1-dev python3-xlrd python3-olefile python3-msoffcrypto-tool
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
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
