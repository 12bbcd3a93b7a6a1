#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What converting a video costs, as figures, never a pass/fail: a 1920x1080 clip at
# 30 fps with a tone (30 s by default) brought to 1080x1920 by `reelcrate convert`
# (fit) and by the ffmpeg command with the same filters and encoder settings, the two
# alternated in one run. Frames per second, speed against real time, peak RSS, and
# the ratio of our time to ffmpeg's (same libraries: close to 1.0).
#
#   bench/convert_bench.sh [RUNS] [SECONDS]     (defaults: 2 runs, 30 s)
#   REELCRATE=path uses that build instead of making the Release build.
set -euo pipefail
runs=${1:-2}
seconds=${2:-30}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/reelcrate-bench}/convert
mkdir -p "$scratch"

reelcrate=${REELCRATE:-}
if [ -z "$reelcrate" ]; then
  "$here/scripts/setup"
  build="$here/build-release"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
  cmake --build "$build" --target reelcrate >/dev/null
  reelcrate="$build/src/app/reelcrate"
fi

clip="$scratch/wide-$seconds.mp4"
if [ ! -f "$clip" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1920x1080:r=30:d=$seconds" -f lavfi -i "sine=f=440:d=$seconds:sample_rate=44100" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest -f mp4 "$clip.part"
  mv "$clip.part" "$clip"
fi
frames=$((seconds * 30))

# The converter's settings for this clip (fit, 30 fps, level 4.1, CRF 20, medium).
chain="scale=1080:1920:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=bicubic"
chain+=",pad=1080:1920:(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,fps=30/1,format=yuv420p"
ffmpeg_convert=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$clip" -map 0:v:0 -map 0:a:0 -vf "$chain"
  -c:v libx264 -preset medium -crf 20 -profile:v high -level 41 -maxrate 50M -bufsize 62.5M -pix_fmt yuv420p
  -af "aresample=48000,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo"
  -c:a aac -b:a 160k -movflags +faststart)

# timed NAME CMD...: appends "wall_seconds peak_rss_kb" to $scratch/NAME.
timed() {
  local name=$1
  shift
  /usr/bin/time -q -f '%e %M' -o "$scratch/time" "$@" >/dev/null
  cat "$scratch/time" >>"$scratch/$name"
}

rm -f "$scratch/ours" "$scratch/ffmpeg"
for ((i = 1; i <= runs; i++)); do
  rm -rf "$scratch/out" && mkdir "$scratch/out"
  timed ours "$reelcrate" convert --quiet --out "$scratch/out" "$clip"
  timed ffmpeg "${ffmpeg_convert[@]}" "$scratch/out/ffmpeg.mp4"
  ours_size=$(stat -c %s "$scratch/out/"*.1080x1920.mp4)
  ffmpeg_size=$(stat -c %s "$scratch/out/ffmpeg.mp4")
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
report() {
  local name=$1 wall rss
  wall=$(cut -d' ' -f1 "$scratch/$name" | median)
  rss=$(cut -d' ' -f2 "$scratch/$name" | sort -n | tail -1)
  awk -v n="$name" -v w="$wall" -v r="$rss" -v f="$frames" -v s="$seconds" -v runs="$(tr '\n' ' ' <"$scratch/$name")" \
    'BEGIN { printf "%-7s median %.1f s: %.1f fps, %.2fx real time, peak RSS %.0f MiB   (wall, kB: %s)\n", n, w, f / w, s / w, r / 1024, runs }'
}
echo "convert ${seconds} s of 1920x1080 30 fps with audio to 1080x1920 (fit), $runs runs each, $(nproc) cores"
report ours
report ffmpeg
ours=$(cut -d' ' -f1 "$scratch/ours" | median)
theirs=$(cut -d' ' -f1 "$scratch/ffmpeg" | median)
awk -v a="$ours" -v b="$theirs" -v x="$ours_size" -v y="$ffmpeg_size" \
  'BEGIN { printf "ratio ours/ffmpeg: time %.2f, output size %.2f (%d / %d bytes)\n", a / b, x / y, x, y }'
