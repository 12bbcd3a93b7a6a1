#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A small seed corpus for probe_fuzz in DIR: tiny clips of every container the probe
# opens and tiny pictures of every format, made by ffmpeg. Each seed starts with the
# byte that picks the list (0 video, 1 picture).
#   make-seeds.sh DIR
set -euo pipefail
dir=${1:?usage: make-seeds.sh DIR}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
seed() {  # KIND-BYTE FILE
  { printf "\\$(printf %03o "$1")"; cat "$2"; } > "$dir/$(basename "$2")"
}
for kind in "mp4 libx264" "mkv libx264" "avi mpeg4" "flv flv" "wmv wmv2" "ts mpeg2video" "mpg mpeg1video" "webm libvpx"; do
  set -- $kind
  "${ff[@]}" -f lavfi -i testsrc=s=32x48:r=25:d=0.2 -c:v "$2" -pix_fmt yuv420p "$tmp/clip.$1"
  seed 0 "$tmp/clip.$1"
done
"${ff[@]}" -i "$tmp/clip.mp4" -c copy -metadata:s:v:0 rotate=90 "$tmp/rotated.mp4"
seed 0 "$tmp/rotated.mp4"
for ext in png bmp jpg gif tif ico webp; do
  "${ff[@]}" -f lavfi -i testsrc=s=24x32:d=1 -frames:v 1 "$tmp/still.$ext"
  seed 1 "$tmp/still.$ext"
done
