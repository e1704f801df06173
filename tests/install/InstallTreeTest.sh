#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR, an unusual prefix) and starts the installed
# command-line program from there: every file is in its place, and the programs find their libraries,
# the driver libraries and the simulation through the installed layout alone.
#   InstallTreeTest.sh BUILD_DIR BINDIR PRIVATE_LIBDIR DATADIR SHAREDIR
set -euo pipefail
build=$1 bindir=$2 libdir=$3 datadir=$4 sharedir=$5
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /opt/sendaro-check >/dev/null
prefix=$root/opt/sendaro-check

files=("$bindir/sendaro-cli" "$libdir/libpcan_usb.so" "$libdir/libpcan_dng.so" "$libdir/libsendaro_sim.so")
if [ -e "$build/bin/sendaro" ]; then
  files+=("$bindir/sendaro" "$datadir/Doku/SendoCANopen_D.pdf" "$datadir/Doku/SendoCANopen_GB.pdf"
          "$sharedir/applications/sendaro.desktop" "$sharedir/icons/hicolor/64x64/apps/sendaro.png"
          "$sharedir/icons/hicolor/scalable/apps/sendaro.svg" "$sharedir/doc/sendaro/copyright")
fi
files+=("$sharedir/doc/sendaro-cli/copyright" "$sharedir/doc/sendaro-cli/changelog.gz")
if [ -e "$build/man/sendaro-cli.1.gz" ]; then files+=("$sharedir/man/man1/sendaro-cli.1.gz"); fi
if [ -e "$build/bin/translations/qtbase_de.qm" ]; then files+=("$datadir/translations/qtbase_de.qm"); fi
for f in "${files[@]}"; do
  [ -s "$prefix/$f" ] || fail "$f is missing from the installed tree"
done
grep -q '^Icon=sendaro$' "$prefix/$sharedir/applications/sendaro.desktop" 2>/dev/null ||
  [ ! -e "$build/bin/sendaro" ] || fail "the menu entry names no icon"

# Nothing installed may point back into the build tree.
for f in "$prefix/$bindir"/* "$prefix/$libdir"/*.so; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then fail "$f searches the build tree"; fi
done
for p in "$prefix/$bindir"/*; do
  if env -u LD_LIBRARY_PATH ldd "$p" | grep -q 'not found'; then fail "$p: a library is not found"; fi
done

# Started from elsewhere, with the build tree out of reach, on the simulated demo bus.
out=$(cd / && env -u LD_LIBRARY_PATH LD_DEBUG=files "$prefix/$bindir/sendaro-cli" --channel sim scan 2>"$root/ld.log") ||
  fail "the installed sendaro-cli failed: $out $(grep -v 'file=' "$root/ld.log" | tail -5)"
grep -q 'TX-B' <<<"$out" || fail "the scan found no TX-B: $out"
grep -qF "$prefix/$libdir/libpcan_usb.so" "$root/ld.log" || fail "the driver library was not loaded from the installed tree"
if grep -F 'file=' "$root/ld.log" | grep -qF "$build/"; then fail "a library was loaded from the build tree"; fi
# The desktop program starts from there too (as far as its command line, on a screen nobody sees).
if [ -e "$prefix/$bindir/sendaro" ]; then
  (cd / && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$prefix/$bindir/sendaro" --help >/dev/null) ||
    fail "the installed sendaro does not start"
fi
echo "installed tree in $prefix: ${#files[@]} files, scan ok"
