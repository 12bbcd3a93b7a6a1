#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adding 5,000 real pictures to the window's picture list, offscreen, with the probe
# running in the background (Release build): figures, never a pass/fail.
#   bench/window_bench.sh [RUNS]     (default: 3 runs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/reelcrate-bench}
pictures="$scratch/pictures-5000"

"$here/scripts/setup"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 2 --target window_add_bench >/dev/null
"$here/bench/make-pictures.sh" "$pictures"

echo "5,000 pictures of $(du -sh --exclude=src "$pictures" | cut -f1) in all; $(nproc) processors"
for ((i = 1; i <= runs; i++)); do
  echo "run $i:"
  QT_QPA_PLATFORM=offscreen "$build/bench/window_add_bench" "$pictures"/p* | sed 's/^/  /'
done
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
