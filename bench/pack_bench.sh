#!/usr/bin/env bash
# Times `reelcrate pack` (Release build) against the stock-tools peer pipeline on the
# same corpus, alternating the two, and prints medians and reelcrate's peak RSS.
#
#   bench/pack_bench.sh [RUNS] [CORPUS_MB]     (defaults: 3 runs, 256 MB)
#
# Figures only, never a pass/fail. Targets: peak RSS < 64 MiB, wall <= 1.5x the peer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The shared folder sits beside the repository (for a git worktree: beside the main one).
shared=${SHARED_BENCH:-$here/../shared/bench}
if [ ! -d "$shared" ]; then
  common=$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  [ -n "$common" ] && shared="$(dirname "$common")/../shared/bench"
fi
runs=${1:-3}
size=${2:-256}
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/reelcrate-bench}
corpus="$scratch/corpus-$size"

"$here/scripts/setup"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
cmake --build "$build" --target reelcrate >/dev/null
reelcrate="$build/src/app/reelcrate"

# The corpus is reproducible, so a finished one is reused.
if [ ! -f "$corpus/.done" ]; then
  rm -rf "$corpus"
  python3 "$shared/make-media.py" "$corpus" "$size" >/dev/null
  touch "$corpus/.done"
fi

args=()
while IFS= read -r -d '' f; do
  case "${f,,}" in
    *.wmv|*.mp4|*.avi|*.mkv|*.flv) args+=(--video "$f") ;;
    *) args+=(--picture "$f") ;;
  esac
done < <(find "$corpus" -maxdepth 1 -type f ! -name '.*' -print0 | sort -z)

# measure NAME: one run in a fresh working folder; appends "wall rss_kib" to results.NAME.
measure() {
  local name=$1 work="$scratch/work-$1"
  local cmd
  if [ "$name" = reelcrate ]; then cmd=("$reelcrate" pack --quiet --workdir "$work" "${args[@]}")
  else cmd=(bash "$shared/peer-pipeline.sh" "$work" "${args[@]}"); fi
  rm -rf "$work"; mkdir -p "$work"
  sync
  /usr/bin/time -f '%e %M' -o "$scratch/time.$name" "${cmd[@]}" >/dev/null 2>"$scratch/err.$name" ||
    { echo "$name failed:" >&2; cat "$scratch/err.$name" >&2; exit 1; }
  cat "$scratch/time.$name" >>"$scratch/results.$name"
  rm -rf "$work"
}

rm -f "$scratch"/results.*
for ((i = 1; i <= runs; i++)); do
  measure reelcrate
  measure peer
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
r_wall=$(cut -d' ' -f1 "$scratch/results.reelcrate" | median)
p_wall=$(cut -d' ' -f1 "$scratch/results.peer" | median)
r_rss=$(cut -d' ' -f2 "$scratch/results.reelcrate" | sort -n | tail -1)
echo "corpus:              ${size} MB, $(( ${#args[@]} / 2 )) files, $runs runs each"
echo "reelcrate wall:      $(cut -d' ' -f1 "$scratch/results.reelcrate" | tr '\n' ' ')-> median ${r_wall} s"
echo "peer wall:           $(cut -d' ' -f1 "$scratch/results.peer" | tr '\n' ' ')-> median ${p_wall} s"
awk -v r="$r_wall" -v p="$p_wall" 'BEGIN {printf "ratio:               %.2fx the peer (target <= 1.5x)\n", r / p}'
awk -v k="$r_rss" 'BEGIN {printf "reelcrate peak RSS:  %.1f MiB (target < 64 MiB)\n", k / 1024}'
