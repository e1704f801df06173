#!/usr/bin/env bash
# The SocketCAN tests, run inside the kernel test's guest (scripts/socketcan-vm.sh) as root:
#   vm-tests.sh BUILD_DIR OUT_DIR [TEST...]
# can0 and can1 are two SJA1000 controllers on one emulated bus, driven by the kernel's own drivers. The
# program talks over can0; the simulated transmitters are served on can1 (`sim serve`), an independent
# python-can node answers there too. Every test's output is kept in OUT_DIR.
set -u
build=$1
out=$2
shift 2
only=" $* "
here="$(cd "$(dirname "$0")" && pwd)"
cli="$build/bin/sendaro-cli"
export SENDARO_DELAY_SCALE=0 QT_QPA_PLATFORM=offscreen
cd "$out" || exit 1
failures=0
pids=()

fail() {
  echo "FAIL $current: $*"
  failures=$((failures + 1))
}
# Runs the program; stdout in $name.out, stderr in $name.err, the exit status in $rc. No run may print
# the lines Qt's SocketCAN plugin and libsocketcan write when a bit rate is set on an interface that is
# up: the program never asks for that.
run() {
  local name=$1
  shift
  "$cli" --timeout 1000 "$@" >"$name.out" 2>"$name.err"
  rc=$?
  if grep -q "RTNETLINK\|qt\.canbus" "$name.err"; then fail "$name: stray lines on stderr: $(cat "$name.err")"; fi
}
expect_rc() {  # expect_rc NAME WANTED
  [ "$rc" -eq "$2" ] || fail "$1 exited with $rc, not $2: $(cat "$1.err")"
}
expect_in() {  # expect_in FILE TEXT
  grep -qF -- "$2" "$1" || fail "$1 lacks \"$2\": $(head -c 2000 "$1")"
}
wait_for() {  # wait_for FILE TEXT: up to 60 s
  for _ in $(seq 600); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  fail "no \"$2\" in $1: $(cat "$1")"
  return 1
}
# A control line to the bus server on can1; waits for its answer ("ok").
control() {
  local before
  before=$(grep -c . serve.out)
  echo "$1" >&7
  for _ in $(seq 300); do
    [ "$(grep -c . serve.out)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(tail -n1 serve.out)" = ok ] || fail "the server answered \"$(tail -n1 serve.out)\" to \"$1\""
}
want() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }
started=$(date +%s)
begin() {
  current=$1
  echo "---- $1 (at $(($(date +%s) - started)) s)"
}
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  echo "$failures failure(s), $(($(date +%s) - started)) s"
  [ "$failures" -eq 0 ]
  exit
}

# The interfaces, set up as a user would: both controllers at 250 kbit/s, a virtual interface.
for i in can0 can1; do
  ip link set "$i" type can bitrate 250000 && ip link set "$i" up || { echo "cannot set up $i"; exit 1; }
done
ip link add vcan0 type vcan && ip link set vcan0 up || { echo "cannot set up vcan0"; exit 1; }

# The simulated transmitters on can1, served at the rate can1 runs at; control lines through a fifo.
fifos=$(mktemp -d)  # on the guest's tmpfs: the results folder (9p) takes no special files
mkfifo "$fifos/serve"
exec 7<>"$fifos/serve"
"$cli" sim serve --channel socketcan:can1 --devices '1=TXB;2=TXA,rev=02.00' <"$fifos/serve" >serve.out 2>serve.err &
pids+=($!)
current=serve
wait_for serve.err "serving" || finish
expect_in serve.err "on socketcan:can1 at 250000 bit/s"
grep -q "RTNETLINK\|qt\.canbus" serve.err && fail "stray lines from sim serve: $(cat serve.err)"
control "pressure 1 4.2"

# A CANopen node of python-can on can1 as node 34, nothing of the program's; started now, as python takes
# its time to start under emulation. It sends its heartbeat every 100 ms from then on.
if want peer; then
  mkfifo "$fifos/peer"
  exec 8<>"$fifos/peer"
  /usr/bin/python3 "$here/canopen_peer.py" can1 34 <"$fifos/peer" >peer.out 2>peer.err &
  pids+=($!)
fi

if want scan; then
  begin scan
  run scan --channel socketcan:can0 scan --to 4 --scan-timeout 1000
  expect_rc scan 0
  [ "$(grep -c . scan.out)" -eq 2 ] || fail "scan found not the two nodes: $(cat scan.out)"
  expect_in scan.out "2100001"
fi

if want info; then
  begin info
  run info --channel socketcan:can0 --node 1 info
  expect_rc info 0
  expect_in info.out "TX-B found"
  expect_in info.out "S#:2100001"
fi

if want pressure; then
  begin pressure
  run pressure --channel socketcan:can0 --node 1 pressure --count 3 --interval 50
  expect_rc pressure 0
  [ "$(grep -c "^4.200 bar$" pressure.out)" -eq 3 ] || fail "not three readings of 4.2 bar: $(cat pressure.out)"
fi

if want settings; then
  begin settings
  # Written, stored and the node reset: the value read back after the reset is the stored one.
  run offset-write --channel socketcan:can0 --node 1 offset 0.25 --unit bar
  expect_rc offset-write 0
  run offset-read --channel socketcan:can0 --node 1 --json offset
  expect_rc offset-read 0
  expect_in offset-read.out '"value":0.25'
fi

if want odscan; then
  begin odscan
  run odscan --channel socketcan:can0 --node 1 odscan --ranges 1000-101F
  expect_rc odscan 0
  expect_in odscan.out "Scan abgeschlossen"
  expect_in odscan.out "$(printf '1018\t04')"
  expect_in odscan.out "$(printf '1018\t04\t00200B21')"
fi

if want trace; then
  begin trace
  # candump's log of the run holds the same frames in the same order as the program's trace.
  candump -L can0 >candump.log 2>candump.err &
  dump=$!
  sleep 1
  run trace --channel socketcan:can0 --node 2 --trace trace.log info
  expect_rc trace 0
  sleep 0.5
  kill "$dump"
  wait "$dump" 2>/dev/null
  # The python-can node's heartbeat goes on before and after the run: left out of both.
  # The direction mark candump adds only for its own frames (" T"/" R") is left out of the comparison.
  cut -d" " -f2,3 trace.log | grep -v "^can0 722#" >trace.frames
  cut -d" " -f2,3 candump.log | grep -v "^can0 722#" >candump.frames
  [ -s trace.frames ] || fail "the trace is empty"
  cmp -s trace.frames candump.frames || fail "trace and candump differ: $(diff trace.frames candump.frames | head -20)"
fi

if want flash; then
  begin flash
  /usr/bin/python3 - fw.hex <<'EOF'
import sys
image = bytearray((a * 13 + (a >> 8) + 5) & 0xFF for a in range(0x8000))
image[0] = 0x1D
with open(sys.argv[1], 'w', newline='\r\n') as f:
    for a in range(0, len(image), 16):
        rec = bytes([16, a >> 8 & 0xFF, a & 0xFF, 0]) + image[a:a + 16]
        f.write(':%s%02X\n' % (rec.hex().upper(), -sum(rec) & 0xFF))
    f.write(':00000001FF\n')
EOF
  # The bootloader answers within 100 ms or the pass fails; under emulation on a loaded machine an answer
  # now and then comes later. The program then asks to program again, and so does the test, twice at most.
  for attempt in 1 2 3; do
    run flash --lang de --channel socketcan:can0 --node 1 --trace flash.log flash fw.hex
    [ "$rc" -eq 0 ] && break
    echo "     attempt $attempt: $(tail -n1 flash.out)"
  done
  expect_rc flash 0
  expect_in flash.out "Programm Memory erfolgreich verifiziert!"
  expect_in flash.out "Firmware erfolgreich programmiert und geprüft"
  # The device is switched off and on, as the program asks: the new firmware starts.
  control "reset 1"
fi

if want peer; then
  begin peer
  # The python-can node: its objects by SDO, its heartbeat in the program's trace.
  if wait_for peer.out ready; then
    run peer --channel socketcan:can0 --node 34 --trace peer.log --json lss identity
    expect_rc peer 0
    expect_in peer.out '"vendorId":2748'
    expect_in peer.out '"productCode":4660'
    expect_in peer.out '"revisionNumber":65538'
    expect_in peer.out '"serialNumber":4711'
    run peer-name --channel socketcan:can0 --node 34 sdo read 1008 0
    expect_rc peer-name 0
    expect_in peer-name.out "PEER"
    # The node beats every 100 ms: a second of listening traces several beats.
    run peer-beat --channel socketcan:can0 --trace peer-beat.log monitor --duration 1
    grep -q " can0 722#05" peer-beat.log || fail "no heartbeat of node 34 in the trace: $(head peer-beat.log)"
  fi
fi

if want vcan; then
  begin vcan
  # A virtual interface has no bit timing: taken as it is, by the program and by the server.
  "$cli" sim serve --channel socketcan:vcan0 --devices '5=TXB' </dev/null >vserve.out 2>vserve.err &
  pids+=($!)
  if wait_for vserve.err "serving"; then
    expect_in vserve.err "on socketcan:vcan0 at 250000 bit/s"
    grep -q "RTNETLINK\|qt\.canbus" vserve.err && fail "stray lines from sim serve: $(cat vserve.err)"
    run vcan --channel socketcan:vcan0 --node 5 info
    expect_rc vcan 0
    expect_in vcan.out "S#:2100005"
  fi
fi

if want bitrate; then
  begin bitrate
  # 125 kbit/s asked of an interface that runs at 250 kbit/s: refused, with the program's message only.
  run mismatch --channel socketcan:can0 --bitrate 4 --node 1 info
  expect_rc mismatch 1
  expect_in mismatch.err "sudo ip link set can0 type can bitrate 125000"
  expect_in mismatch.err "socketcan:can0"  # which channel, and where it was chosen
  [ "$(grep -c . mismatch.err)" -eq 3 ] || fail "more than the program's message: $(cat mismatch.err)"
  run serve-mismatch --bitrate 4 sim serve --channel socketcan:can1
  expect_rc serve-mismatch 1
  expect_in serve-mismatch.err "it runs at 250000 bit/s"
  # An interface that is down is refused at once, with what to run.
  ip link set can0 down
  run down --channel socketcan:can0 --node 1 info
  ip link set can0 up
  expect_rc down 1
  expect_in down.err "The CAN interface can0 is down"
  expect_in down.err "Run: sudo ip link set can0 up"
fi

# The tests in one process: sendaro_kernel_tests (built with the desktop program).
kernel_tests() {  # kernel_tests NAME FILTER
  if [ ! -x "$build/bin/sendaro_kernel_tests" ]; then
    echo "     not built (the desktop program is off in this build), not run"
    return
  fi
  SENDARO_KERNEL_CAN=can0 SENDARO_KERNEL_PEER=can1 "$build/bin/sendaro_kernel_tests" --gtest_filter="$2" >"$1.log" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "$(cat "$1.log")"
  grep -q "SKIPPED\|0 tests" "$1.log" && fail "skipped: $(cat "$1.log")"
  grep -q "RTNETLINK\|qt\.canbus" "$1.log" && fail "stray lines: $(cat "$1.log")"
}

if want busdown; then
  begin busdown
  # The peer's controller and then the program's own interface go down during the exchanges, and come back.
  kernel_tests busdown 'SocketCanKernel.*'
fi

if want gui; then
  begin gui
  kernel_tests gui 'SocketCanKernelInit.*'
fi

finish
