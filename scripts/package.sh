#!/usr/bin/env bash
# Installs what is missing, builds with Debian's hardening flags (dpkg-buildflags), makes the Debian packages
# build/sendaro-cli_VERSION_ARCH.deb (command line, driver libraries, simulation) and
# build/sendaro_VERSION_ARCH.deb (desktop program) and installs them (apt brings in the packages they
# depend on). With --no-install it only makes them; with --lint it also checks them with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
bash scripts/install-deps.sh
BUILD_DIR=$build bash scripts/build.sh -DSENDARO_DEB_HARDENING=ON
rm -f "$build"/sendaro*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/sendaro-cli_*.deb)
[ -e "$build"/sendaro_*.deb ] && debs+=("$build"/sendaro_*.deb)
echo "packages: ${debs[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for a in "$@"; do
  if [ "$a" = "--lint" ]; then
    command -v lintian >/dev/null || $sudo apt-get install -y -qq --no-install-recommends lintian
    lintian --fail-on error,warning "${debs[@]}"
  fi
done
for a in "$@"; do [ "$a" = "--no-install" ] && exit 0; done
debs_abs=()
for d in "${debs[@]}"; do debs_abs+=("$(realpath "$d")"); done
$sudo apt-get install -y -qq "${debs_abs[@]}"
echo "installed: sendaro and sendaro-cli in /usr/bin, the manual in /usr/share/sendaro/Doku"
