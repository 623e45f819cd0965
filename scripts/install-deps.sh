#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent; quiet
# when everything is present. "install-deps.sh bench" adds what only the
# benchmarks use (the peer renderer).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev qt6-base-dev libenet-dev
  xvfb xauth x11-apps
  libfreetype-dev fonts-dejavu-core espeak-ng xdotool
)
if [ "${1:-}" = "bench" ]; then
  packages+=(libosmesa6-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
