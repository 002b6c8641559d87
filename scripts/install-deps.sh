#!/usr/bin/env bash
# Installs every build and test dependency from Debian packages. Safe to run again: it does
# nothing when all is present.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format clang libclang-rt-14-dev lld
  libjsoncpp-dev libpugixml-dev libcurl4-openssl-dev libudev-dev libcairo2-dev libpng-dev libstb-dev libfontconfig-dev fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  libx11-dev libx11-xcb-dev libxext-dev libxrandr-dev libxcb-res0-dev libxtst-dev libxdamage-dev libxfixes-dev xvfb openbox libsystemd-dev dbus-daemon
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  dpkg-dev desktop-file-utils lintian
  gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
