#!/usr/bin/env bash
# Every benchmark: the in-process ones (Google Benchmark), then the real binary
# on private X servers beside two clipboard managers users know (CopyQ and
# Parcellite, installed from Debian by the script when missing) and a bare Qt
# tray program. BENCH_PEERS="" (or BENCH_PEER=0) measures Nurevo alone;
# BENCH_ROUNDS and BENCH_IDLE_S shorten a run. Any script that prints a row
# resting on too few samples fails, and with it the run.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2
done
echo "== keyboard"
NUREVO_BUILD="$build" /usr/bin/python3 bench/keyboard_bench.py
echo "== whole process (disk writes and changes under load included)"
NUREVO_BUILD="$build" /usr/bin/python3 bench/peer_bench.py
echo "== whole process on Wayland (headless sway)"
NUREVO_BUILD="$build" /usr/bin/python3 bench/wayland_bench.py
echo "== data safety"
NUREVO_BUILD="$build" /usr/bin/python3 bench/datasafety_bench.py
