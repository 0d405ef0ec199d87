#!/usr/bin/env bash
# Installs what building and testing need, with apt-get; does nothing when all is there.
#   scripts/setup.sh          build tools
#   scripts/setup.sh test     build tools, GoogleTest, clang and the sanitizer runtime of
#                             the clang that is installed
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0

# Installs the packages of the list that are missing.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -q
    updated=1
  fi
  $SUDO apt-get install -y -q "${missing[@]}"
}

pkgs=(g++ cmake ninja-build)
if [ "${1:-}" = "test" ]; then
  pkgs+=(googletest libgtest-dev clang)
fi
install_missing "${pkgs[@]}"

if [ "${1:-}" = "test" ]; then
  # The sanitizer and fuzzer runtime comes in a package named after clang's major version
  # (libclang-rt-N-dev); older releases ship it inside libclang-common-N-dev.
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  if [ -n "$major" ] &&
    ! dpkg-query -W -f='${Status}' "libclang-rt-$major-dev" 2>/dev/null | grep -q "ok installed"; then
    if [ "$updated" -eq 0 ]; then
      $SUDO apt-get update -q
      updated=1
    fi
    if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then
      install_missing "libclang-rt-$major-dev"
    else
      install_missing "libclang-common-$major-dev"
    fi
  fi
fi
