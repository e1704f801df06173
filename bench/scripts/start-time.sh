#!/usr/bin/env bash
# Start time of the desktop program against a bare Qt window built with the same Qt
# (bench/startup/BareWindow.cpp): each is timed from its start to its first window mapped on the X
# display (bench/startup/MapProbe.cpp), in turn (A B A B ...) so that a drift of the machine's speed
# touches both; prints each one's median and the median of the pairwise ratios. Without a DISPLAY a
# private Xvfb at 1366x768 is started. The program starts with fresh settings (no settings file) in a
# folder of its own, so the run's first start counts as one of many, not as the machine's first.
#
#   bash bench/scripts/start-time.sh [BUILD_DIR] [PAIRS]      (defaults: build, 21)
set -euo pipefail
build=${1:-build}
pairs=${2:-21}
probe="$build/bin/sendaro_map_probe"
program="$build/bin/sendaro"
bare="$build/bin/sendaro_bare_window"
for f in "$probe" "$program" "$bare"; do
  [[ -x $f ]] || { echo "missing $f (build the targets sendaro, sendaro_bare_window, sendaro_map_probe)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb picks a free display number itself and writes it once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$(head -1 "$work/display")"
fi
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

ms() { "$probe" -t 60 "$@" 2>>"$work/errors"; }
ms "$program" >/dev/null && ms "$bare" >/dev/null  # warm-up, not counted
a=() b=() r=() ca=() cb=() cr=()
for ((i = 0; i < pairs; ++i)); do
  read -r ta pa < <(ms "$program") || { echo "failed: sendaro: $(cat "$work/errors")" >&2; exit 1; }
  read -r tb pb < <(ms "$bare") || { echo "failed: bare window: $(cat "$work/errors")" >&2; exit 1; }
  a+=("$ta") b+=("$tb") r+=("$(echo "scale=4; $ta / $tb" | bc)")
  ca+=("$pa") cb+=("$pb") cr+=("$(echo "scale=4; $pa / $pb" | bc)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
echo "start to first window mapped, $pairs pairs, load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
echo "sendaro:     median $(median "${a[@]}") ms (least $(least "${a[@]}") ms), processor time by then $(median "${ca[@]}") ms"
echo "bare window: median $(median "${b[@]}") ms (least $(least "${b[@]}") ms), processor time by then $(median "${cb[@]}") ms"
echo "ratio (pairwise median): wall $(median "${r[@]}") (target at most 1.5), processor time $(median "${cr[@]}")"
