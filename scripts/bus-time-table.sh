#!/usr/bin/env bash
# Runs the bus-time benchmark (firmware update, device search, OD scan on the timed simulated bus at three bit
# rates) and prints the README's table in Markdown. Build first: BUILD_DIR=build bash scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${BUILD_DIR:-build}/bin/sendaro_bench
"$bench" --benchmark_filter=BusTime --benchmark_format=csv 2>/dev/null | awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
  col["name"] && /BM_BusTime/ {
    name = $col["name"]; gsub(/"/, "", name)
    split(name, part, "/")
    proc = part[1]; sub(/^BM_BusTime/, "", proc)
    if (proc == "FirmwareUpdate") proc = "firmware update (32 KB)"
    else if (proc == "DeviceSearch") proc = "device search 1..127 (7 devices)"
    else if (proc == "OdScan") proc = "OD scan 0x1000..0xFFFF (TX-B)"
    else if (proc == "ConfigSaveLoadVerify") proc = "configuration save + load + verify (TX-B)"
    rate = part[2] == 0 ? "1 Mbit/s" : part[2] == 3 ? "250 kbit/s" : part[2] == 4 ? "125 kbit/s" : part[2]
    if ($col["error_occurred"] == "true") { printf "| %s | %s | failed | | | |\n", proc, rate; next }
    printf "| %s | %s | %.3f | %.3f | %.3f | %.3f |\n", proc, rate, $col["wall_s"], $col["bus_s"], $col["waits_s"], $col["ratio"]
  }
  BEGIN {
    print "| procedure | bit rate | wall time s | bus time s | protocol waits s | (wall - waits) / bus |"
    print "|---|---|---|---|---|---|"
  }'
