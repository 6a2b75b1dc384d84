#!/usr/bin/env bash
# The two figures of the program on the release build, each the median of ten runs under Xvfb:
#   start-up: process start to the login screen painted and taking input (orvanta, ORV_STARTUP_PROBE=1)
#   memory: peak resident memory after signing in to the demo and opening every section (orv_tour)
# Usage: bench/measure_startup.sh [build folder]   (default build/release)
set -euo pipefail
build="${1:-build/release}"
runs=10
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

starts=()
for _ in $(seq $runs); do
  ms=$(ORV_DEMO=1 ORV_STARTUP_PROBE=1 xvfb-run -a "$build/orvanta" | awk '/^orv-startup-ms/ {print $2}')
  starts+=("$ms")
done
peaks=()
for _ in $(seq $runs); do
  mb=$(xvfb-run -a "$build/bench/orv_tour" | awk '/^orv-tour/ {print $5}')
  peaks+=("$mb")
done
echo "start-up ms: ${starts[*]} -> median $(printf '%s\n' "${starts[@]}" | median)"
echo "peak MB:     ${peaks[*]} -> median $(printf '%s\n' "${peaks[@]}" | median)"
