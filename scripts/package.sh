#!/usr/bin/env bash
# Installs what is missing, builds, makes the Debian package build/sendaro_VERSION_ARCH.deb and installs it
# (apt brings in the packages it depends on). With --no-install it only makes the package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
bash scripts/install-deps.sh
BUILD_DIR=$build bash scripts/build.sh
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/sendaro_*.deb | head -1)
echo "package: $deb"
[ "${1:-}" = "--no-install" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get install -y -qq "$(realpath "$deb")"
echo "installed: sendaro and sendaro-cli in /usr/bin, the manual in /usr/share/sendaro/Doku"
