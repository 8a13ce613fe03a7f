#!/usr/bin/env bash
# Pace of the automatic scan rate from the first reply: the wall time of
#   field-console-cli --scan-rate auto read 150 100 --repeat 100
# against m852-sim on a pseudo-terminal sending at true 57600-baud pace, as a ratio to the line's own
# time: 100 x (8 + 205 characters x 10 bits / 57600 baud = 36.979 ms) plus the 1.75 ms gap Modbus
# requires between frames, plus the simulator's latency (0 ms by default here).
#
# Usage: bench/cli_pace.sh [--runs N] [--latency MS] [--build DIR]
#   DIR holds bin/field-console-cli and bin/m852-sim (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
latency=0
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --latency) latency=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--latency MS] [--build DIR]" >&2; exit 2 ;;
  esac
done
cli="$build/bin/field-console-cli"
sim="$build/bin/m852-sim"
[ -x "$cli" ] && [ -x "$sim" ] || { echo "cli_pace: build field-console-cli and m852-sim in $build first" >&2; exit 2; }

tmp=$(mktemp -d)
simpid=
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  [ -n "$simpid" ] && wait "$simpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
"$sim" --link "$tmp/m852" --latency "$latency" --set 650=0 >"$tmp/sim.out" 2>"$tmp/sim.err" &
simpid=$!
for _ in $(seq 100); do [ -e "$tmp/m852" ] && break; sleep 0.05; done
[ -e "$tmp/m852" ] || { echo "cli_pace: m852-sim did not start" >&2; cat "$tmp/sim.err" >&2; exit 3; }

echo "cli_pace: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs, $(uname -sr)"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$cli --scan-rate auto read 150 100 --repeat 100, m852-sim latency $latency ms, runs $runs"
line_ms=$(awk -v l="$latency" 'BEGIN { printf "%.1f", 100 * ((8 + 205) * 10 / 57.6 + 1.75 + l) }')
echo "line: 100 x (36.979 ms wire + 1.75 ms gap + $latency ms latency) = $line_ms ms"

times=()
for r in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$cli" --device "$tmp/m852" --scan-rate auto read 150 100 --repeat 100 >"$tmp/out" 2>"$tmp/err" || {
    echo "run $r: exit $? $(tail -1 "$tmp/err")" >&2; exit 1; }
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  times+=("$ms")
  echo "run $r: $ms ms  ($(tail -1 "$tmp/out"))"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
min=$(echo "$sorted" | head -1)
max=$(echo "$sorted" | tail -1)
median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
awk -v mn="$min" -v md="$median" -v mx="$max" -v line="$line_ms" 'BEGIN {
  printf "wall time median %d ms (min %d, max %d) = x %.3f of the line (min %.3f, max %.3f)\n",
         md, mn, mx, md / line, mn / line, mx / line }'
echo "(the wall time includes the program's start and Connect)"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
