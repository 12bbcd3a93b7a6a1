#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `reelcrate pack` (Release build) against the stock-tools peer pipeline on the
# same corpus, alternating the two, and prints medians and reelcrate's peak RSS.
#
#   bench/pack_bench.sh [RUNS] [CORPUS_MB]     (defaults: 3 runs, 256 MB)
#
# Also times `pack --verify` beside them, and `verify` alone on the bundle. Then packs
# 5,000 pictures of 20 KB and one picture of the same total bytes, alternating.
# Figures only, never a pass/fail. Targets: wall <= 0.15x the peer, peak RSS < 64 MiB,
# bundle <= 1.01x the peer's, --verify <= 1.5x the pack, verify alone <= 0.5x the pack,
# 5,000 small pictures <= 1.25x one file of their bytes.
set -euo pipefail
runs=${1:-3}
size=${2:-256}
source "$(dirname "$0")/corpus.sh"

# measure NAME: one run in a fresh working folder; appends "wall rss_kib" to results.NAME.
measure() {
  local name=$1 work="$scratch/work-$1"
  local cmd
  case $name in
    reelcrate) cmd=("$reelcrate" pack --quiet --workdir "$work" "${args[@]}") ;;
    verify) cmd=("$reelcrate" pack --quiet --verify --workdir "$work" "${args[@]}") ;;
    check) cmd=("$reelcrate" verify --quiet "$scratch/checked/TavroUpdate.zip") ;;
    *) cmd=(bash "$shared/peer-pipeline.sh" "$work" "${args[@]}") ;;
  esac
  rm -rf "$work"; mkdir -p "$work"
  sync
  /usr/bin/time -f '%e %M' -o "$scratch/time.$name" "${cmd[@]}" >/dev/null 2>"$scratch/err.$name" ||
    { echo "$name failed:" >&2; cat "$scratch/err.$name" >&2; exit 1; }
  echo "$(cat "$scratch/time.$name") $(stat -c %s "$work/TavroUpdate.zip" 2>/dev/null || echo 0)" >>"$scratch/results.$name"
  rm -rf "$work"
}

rm -f "$scratch"/results.*
rm -rf "$scratch/checked"; mkdir -p "$scratch/checked"
"$reelcrate" pack --quiet --workdir "$scratch/checked" "${args[@]}" >/dev/null 2>&1
for ((i = 1; i <= runs; i++)); do
  measure reelcrate
  measure verify
  measure check
  measure peer
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
r_wall=$(cut -d' ' -f1 "$scratch/results.reelcrate" | median)
p_wall=$(cut -d' ' -f1 "$scratch/results.peer" | median)
r_rss=$(cut -d' ' -f2 "$scratch/results.reelcrate" | sort -n | tail -1)
v_wall=$(cut -d' ' -f1 "$scratch/results.verify" | median)
echo "corpus:              ${size} MB, $(( ${#args[@]} / 2 )) files, $runs runs each"
echo "reelcrate wall:      $(cut -d' ' -f1 "$scratch/results.reelcrate" | tr '\n' ' ')-> median ${r_wall} s"
echo "pack --verify wall:  $(cut -d' ' -f1 "$scratch/results.verify" | tr '\n' ' ')-> median ${v_wall} s"
echo "peer wall:           $(cut -d' ' -f1 "$scratch/results.peer" | tr '\n' ' ')-> median ${p_wall} s"
awk -v r="$r_wall" -v p="$p_wall" 'BEGIN {printf "ratio:               %.3fx the peer (target <= 0.15x)\n", r / p}'
awk -v v="$v_wall" -v r="$r_wall" 'BEGIN {printf "--verify adds:       %.0f%% to the pack (%.2f s): %.2fx the pack (target <= 1.5x)\n", (v / r - 1) * 100, v - r, v / r}'
c_wall=$(cut -d' ' -f1 "$scratch/results.check" | median)
echo "verify alone wall:   $(cut -d' ' -f1 "$scratch/results.check" | tr '\n' ' ')-> median ${c_wall} s"
awk -v c="$c_wall" -v r="$r_wall" 'BEGIN {printf "verify alone:        %.2fx the pack (target <= 0.5x)\n", c / r}'
awk -v k="$r_rss" 'BEGIN {printf "reelcrate peak RSS:  %.1f MiB (target < 64 MiB)\n", k / 1024}'
r_size=$(cut -d' ' -f3 "$scratch/results.reelcrate" | median)
p_size=$(cut -d' ' -f3 "$scratch/results.peer" | median)
awk -v r="$r_size" -v p="$p_size" 'BEGIN {printf "bundle size:         %d vs peer %d bytes: %.4fx (target <= 1.01x)\n", r, p, r / p}'

# Many small files against one file of the same bytes.
many="$scratch/many-small"
if [ ! -f "$many/.done" ]; then
  rm -rf "$many"; mkdir -p "$many/pictures" "$many/one"
  python3 - "$many" <<'PY'
import os, random, sys
root = sys.argv[1]; rnd = random.Random(5000)
for i in range(5000):
    with open(os.path.join(root, "pictures", f"p{i:04d}.jpg"), "wb") as f:
        f.write(rnd.randbytes(20 * 1000))
with open(os.path.join(root, "one", "all.jpg"), "wb") as f:
    f.write(rnd.randbytes(5000 * 20 * 1000))
PY
  touch "$many/.done"
fi
small=()
while IFS= read -r -d '' f; do small+=(--picture "$f"); done < <(find "$many/pictures" -type f -print0 | sort -z)
rm -f "$scratch"/small.* 
for ((i = 1; i <= runs; i++)); do
  for kind in small one; do
    work="$scratch/work-$kind"; rm -rf "$work"; mkdir -p "$work"
    if [ $kind = small ]; then cmd=("$reelcrate" pack --quiet --workdir "$work" "${small[@]}")
    else cmd=("$reelcrate" pack --quiet --workdir "$work" --picture "$many/one/all.jpg"); fi
    sync
    /usr/bin/time -f '%e' -o "$scratch/t" "${cmd[@]}" >/dev/null 2>&1 || { echo "$kind pack failed" >&2; exit 1; }
    cat "$scratch/t" >>"$scratch/small.$kind"
    rm -rf "$work"
  done
done
s_wall=$(median <"$scratch/small.small")
o_wall=$(median <"$scratch/small.one")
echo "5,000 x 20 KB:       $(tr '\n' ' ' <"$scratch/small.small")-> median ${s_wall} s"
echo "one 100 MB file:     $(tr '\n' ' ' <"$scratch/small.one")-> median ${o_wall} s"
awk -v s="$s_wall" -v o="$o_wall" 'BEGIN {printf "small files cost:    %.2fx one file of their bytes (target <= 1.25x)\n", s / o}'
