#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing); qemu, busybox-static,
# can-utils and python3-can serve the SocketCAN test on a real kernel (scripts/socketcan-vm.sh); poppler-utils
# (pdftotext) lets the manual check find each heading on the page its contents name.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-serialbus-dev qt6-charts-dev libqt6opengl6-dev libqt6serialbus6-bin libqt6svg6
          qt6-translations-l10n
          libgtest-dev libgmock-dev libbenchmark-dev clang
          xvfb xauth libgl1-mesa-dri fonts-dejavu-core libsocketcan2 iproute2
          qt6-translations-l10n dpkg-dev help2man desktop-file-utils
          qemu-system-x86 busybox-static can-utils python3-can poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
