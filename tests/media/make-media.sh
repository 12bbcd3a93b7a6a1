#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the probe's test media into DIR: tiny real clips and pictures made with the
# ffmpeg command (1 s at 5 fps), and broken files. DIR/.done marks a finished set.
#   make-media.sh DIR
set -euo pipefail
dir=${1:?usage: make-media.sh DIR}
mkdir -p "$dir"
cd "$dir"
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
clip() { "${ff[@]}" -f lavfi -i "testsrc=s=$1:r=5:d=1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$2"; }
still() { "${ff[@]}" -f lavfi -i "testsrc=s=$1:d=1" -frames:v 1 "$2"; }

clip 1080x1920 portrait.mp4
clip 640x480 landscape.mp4
clip 1920x1080 wide.mp4
# A display matrix turns the picture a quarter; a stream copy writes it from the tag.
"${ff[@]}" -i wide.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4
"${ff[@]}" -i portrait.mp4 -c copy -metadata:s:v:0 rotate=270 rotated_portrait.mp4
"${ff[@]}" -i portrait.mp4 -c copy portrait.mkv
still 1080x1920 portrait.png
still 640x480 landscape.png
still 1080x1920 portrait.bmp
still 640x480 landscape.bmp
still 1080x1920 portrait.jpg

# The index sits at the end: half a clip has frames but nothing that finds them.
head -c $(( $(stat -c %s portrait.mp4) / 2 )) portrait.mp4 > truncated.mp4
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(65536))' > random.mp4
cp random.mp4 random.png
: > empty.mp4
# A named pipe with no writer: opening it must not wait.
rm -f pipe.mp4
mkfifo pipe.mp4
touch .done
