#!/usr/bin/env bash
# Installs what building and testing need, with apt-get; does nothing when all is there.
#   scripts/setup.sh          build tools
#   scripts/setup.sh test     build tools, GoogleTest, clang and its sanitizer runtime
set -euo pipefail
pkgs=(g++ cmake ninja-build)
if [ "${1:-}" = "test" ]; then
  pkgs+=(googletest libgtest-dev clang libclang-rt-14-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
