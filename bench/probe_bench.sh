#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the media probe costs (Release build), as figures, never a pass/fail:
#  1. on the pack corpus (random-byte media, every row flagged): `reelcrate probe` over
#     its files, which is the probing `reelcrate pack` does before it builds, beside
#     the whole pack;
#  2. on 5,000 real pictures of about 20 KB (1080x1920 JPEG and PNG, made by ffmpeg).
#
#   bench/probe_bench.sh [RUNS] [CORPUS_MB]     (defaults: 3 runs, 256 MB)
#   SKIP_PACK=1 leaves out the (long) pack runs.
set -euo pipefail
runs=${1:-3}
size=${2:-256}
source "$(dirname "$0")/corpus.sh"
pictures="$scratch/pictures-5000"
"$here/bench/make-pictures.sh" "$pictures"

corpus_files=()
while IFS= read -r -d '' f; do corpus_files+=("$f"); done \
  < <(find "$corpus" -maxdepth 1 -type f ! -name '.*' -print0 | sort -z)
picture_files=("$pictures"/p*)

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
# timed NAME MAX_STATUS CMD...: one run, appends "wall cpu" seconds to $scratch/probe.NAME.
# The probe exits 1 when a file is flagged (the corpus is random bytes): not a failure.
timed() {
  local name=$1 max=$2 status=0
  shift 2
  /usr/bin/time -q -f '%e %U %S' -o "$scratch/time" "$@" >/dev/null 2>&1 || status=$?
  awk '{print $1, $2 + $3}' "$scratch/time" >>"$scratch/probe.$name"
  [ "$status" -le "$max" ] || { echo "$name failed ($status)" >&2; exit 1; }
}

rm -f "$scratch"/probe.*
for ((i = 1; i <= runs; i++)); do
  timed corpus 1 "$reelcrate" probe "${corpus_files[@]}"
  if [ -z "${SKIP_PACK:-}" ]; then
    work="$scratch/work-probe"
    rm -rf "$work"
    timed pack 0 "$reelcrate" pack --quiet --workdir "$work" "${corpus_files[@]}"
    rm -rf "$work"
  fi
  timed pictures 1 "$reelcrate" probe "${picture_files[@]}"
done

# figures NAME: "w1 w2 w3 -> median W s wall, C s CPU"
figures() {
  local f="$scratch/probe.$1"
  echo "$(cut -d' ' -f1 "$f" | tr '\n' ' ')-> median $(cut -d' ' -f1 "$f" | median) s wall," \
    "$(cut -d' ' -f2 "$f" | median) s CPU"
}
echo "corpus:                ${size} MB, ${#corpus_files[@]} files, $runs runs each; $(nproc) processors"
echo "probe of the corpus:   $(figures corpus)"
if [ -f "$scratch/probe.pack" ]; then
  echo "pack of the corpus:    $(figures pack) (probing included)"
  c=$(cut -d' ' -f1 "$scratch/probe.corpus" | median)
  p=$(cut -d' ' -f1 "$scratch/probe.pack" | median)
  awk -v c="$c" -v p="$p" 'BEGIN {printf "share of probing:      %.1f%% of the pack (wall)\n", 100 * c / p}'
fi
echo "5,000 pictures:        $(du -sh --exclude=src "$pictures" | cut -f1) in all"
echo "probe of the pictures: $(figures pictures)"
q=$(cut -d' ' -f2 "$scratch/probe.pictures" | median)
awk -v q="$q" 'BEGIN {printf "per picture:           %.2f ms CPU\n", 1000 * q / 5000}'
echo "machine load:          $(cut -d' ' -f1-3 /proc/loadavg)"
