#!/usr/bin/env bash
# Builds the unit and GUI tests with ThreadSanitizer into build-tsan/ (or $BUILD_DIR) and runs them.
# Slow (most of an hour on two cores), so CI does not run it. The command-line tests are left out on
# purpose: they start sendaro-cli as a child process, after which ThreadSanitizer cannot follow the
# test process any more.
# Exit status: 0 when every test passed and no report has a stack frame in this project's code.
# Extra arguments go to the test programs (e.g. --gtest_filter='Bootloader*').
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build=${BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSENDARO_TSAN=ON -DSENDARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target sendaro_tests sendaro_gui_tests

logs="$build/tsan-logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen SENDARO_DELAY_SCALE=0
# exitcode=0: a report alone does not fail the test program; the reports are judged below.
export TSAN_OPTIONS="exitcode=0 halt_on_error=0 second_deadlock_stack=1 log_path=$root/$logs/tsan ${TSAN_OPTIONS:-}"

status=0
for t in sendaro_tests sendaro_gui_tests; do
  echo "== $t"
  if ! "$build/bin/$t" "$@" >"$logs/$t.out" 2>&1; then
    echo "$t: tests failed (see $logs/$t.out)"
    status=1
  fi
  tail -n 3 "$logs/$t.out"
done

# One report runs from its "WARNING: ThreadSanitizer" line to its "SUMMARY:" line. A report counts when a
# frame of one of its stacks lies in this project's sources (src, sim, drivers, tests or generated code), named
# by absolute path or relative to the build folder.
shopt -s nullglob
reports=("$logs"/tsan.*)
own=0
total=0
for f in "${reports[@]}"; do
  read -r t o < <(awk -v root="$root/" '
    /^WARNING: ThreadSanitizer/ { n++; mine = 0 }
    /^ +#[0-9]+ / && (index($0, root) || $0 ~ / \.\.\/(src|sim|drivers|tests)\//) { mine = 1 }
    /^SUMMARY: ThreadSanitizer/ { if (mine) { m++; print > (FILENAME ".own") } }
    END { print n + 0, m + 0 }' "$f")
  total=$((total + t))
  own=$((own + o))
done
echo "ThreadSanitizer: $total report(s), $own with a stack in this project's code"
for f in "$logs"/tsan.*.own; do
  echo "-- ${f%.own}"
  sort "$f" | uniq -c
done
if [ "$own" -gt 0 ]; then
  status=1
fi
exit "$status"
