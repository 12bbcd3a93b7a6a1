#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes 5,000 real pictures of about 20 KB into DIR (1080x1920 JPEG and PNG, made by
# ffmpeg: ten distinct ones, copied). DIR/.done marks a finished set, which is reused.
#   bench/make-pictures.sh DIR
set -euo pipefail
pictures=${1:?usage: make-pictures.sh DIR}
[ -f "$pictures/.done" ] && exit 0
rm -rf "$pictures"
mkdir -p "$pictures/src"
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
# Ten distinct pictures of about 20 KB each, copied to 5,000 files (a tenth PNG).
for i in $(seq 0 8); do
  "${ff[@]}" -f lavfi -i "smptebars=s=1080x1920:d=1" -vf "hue=h=$((i * 40))" -frames:v 1 -q:v 12 \
    "$pictures/src/$i.jpg"
done
"${ff[@]}" -f lavfi -i "color=c=0x336699:s=1080x1920,drawgrid=w=120:h=120:c=white" -frames:v 1 \
  -pix_fmt pal8 "$pictures/src/9.png"
srcs=("$pictures"/src/*)
for n in $(seq 0 4999); do
  src=${srcs[n % 10]}
  cp "$src" "$pictures/p$n.${src##*.}"
done
touch "$pictures/.done"
