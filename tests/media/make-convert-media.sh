#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the converter's test media into DIR: the probe's media plus short clips with
# audio, a picture with an EXIF orientation and a clip whose index is at the front.
# DIR/.done marks a finished set.
#   make-convert-media.sh DIR
set -euo pipefail
dir=${1:?usage: make-convert-media.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
"$here/make-media.sh" "$dir"
rm -f "$dir/.done"
cd "$dir"
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)

# 1 s of 1920x1080 at 10 fps with a tone.
"${ff[@]}" -f lavfi -i "testsrc=s=1920x1080:r=10:d=1" -f lavfi -i "sine=f=440:d=1:sample_rate=44100" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest wide_audio.mp4
# A landscape photo stored sideways: EXIF orientation 6 says "turn a quarter right".
"${ff[@]}" -f lavfi -i "testsrc=s=640x480:d=1" -frames:v 1 plain.jpg
python3 - plain.jpg exif6.jpg <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:2] == b'\xff\xd8'
# TIFF header (little endian), one IFD with Orientation (0x0112, SHORT) = 6.
tiff = b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
body = b'Exif\x00\x00' + tiff
app1 = b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body
open(sys.argv[2], 'wb').write(data[:2] + app1 + data[2:])
PY
touch .done
