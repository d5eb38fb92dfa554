#!/usr/bin/env bash
# Every benchmark: the in-process ones (Google Benchmark), then the real binary
# on a private X server beside a peer clipboard manager (CopyQ, installed from
# Debian by the script when missing). BENCH_PEER=0 measures Nurevo alone.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2
done
echo "== whole process"
if [ "${BENCH_PEER:-1}" = 0 ]; then
  NUREVO_BUILD="$build" /usr/bin/python3 bench/process_bench.py
else
  NUREVO_BUILD="$build" /usr/bin/python3 bench/peer_bench.py
fi
