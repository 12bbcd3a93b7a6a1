#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks each bundle of the hostile set (written by hostile_bundles) with `reelcrate
# verify` (Release build) and prints its exit status, wall time and peak RSS.
#   bench/hostile_bench.sh
# Figures only. Targets: the hostile bundles exit 1 with a fault line in under a second
# and under 64 MiB; the sound ones exit 0.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
cmake --build "$build" --target reelcrate hostile_bundles >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/hostile_bundles" "$dir"
for bundle in "$dir"/*.zip; do
  status=0
  /usr/bin/time -f '%e %M' -o "$dir/time" "$build/src/app/reelcrate" verify --quiet "$bundle" \
    >"$dir/out" 2>&1 || status=$?
  read -r wall rss <"$dir/time"
  printf '%-22s exit %d  %6.2f s  %6.1f MiB  %s\n' "$(basename "$bundle" .zip)" "$status" "$wall" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$(grep -m1 -E 'XML|good' "$dir/out" | cut -c1-110)"
done
