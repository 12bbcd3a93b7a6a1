#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `reelcrate copy` (write, sync, read back from the medium, check) against
# `cp` + `sync` of the same bundle onto the same target, in one run: an ext4 image on
# a loop device and a FAT image (the kernel's vfat, else fusefat). Root only.
#
#   bench/copy_bench.sh [BUNDLE_MB]      (default 200; REELCRATE=path uses that binary)
#
# Figures only, never a pass/fail. The images live on the machine's own disk, so the
# "medium" is that disk behind a loop device or a FUSE daemon, not a real stick.
set -euo pipefail
size=${1:-200}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${REELCRATE:-}" ]; then
  "$here/scripts/setup"
  cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
  cmake --build "$here/build-release" --target reelcrate >/dev/null
  REELCRATE="$here/build-release/src/app/reelcrate"
fi
[ "$(id -u)" -eq 0 ] || { echo "copy_bench: needs root (loop devices, mounts)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/reelcrate-copy-bench-XXXXXX")
mnt="$work/mnt"; mkdir -p "$mnt"
mounted=""; loop=""
cleanup() {
  if [ "$mounted" = fuse ]; then fusermount -u "$mnt" 2>/dev/null || true
  elif [ -n "$mounted" ]; then umount "$mnt" 2>/dev/null || true; fi
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One incompressible video, in each of the three packages: a bundle of about BUNDLE_MB.
head -c "$((size * 1048576 / 3))" /dev/urandom >"$work/intro.mp4"
"$REELCRATE" pack --quiet --workdir "$work/out" "$work/intro.mp4" >/dev/null 2>&1
bundle="$work/out/TavroUpdate.zip"
rm -f "$work/intro.mp4"
bytes=$(stat -c %s "$bundle")

mount_image() {  # kind
  truncate -s "$((bytes / 1048576 * 5 / 4 + 64))M" "$work/img"
  if [ "$1" = ext4 ]; then
    mkfs.ext4 -q -F "$work/img"
    loop=$(losetup --find --show "$work/img"); mount -t ext4 "$loop" "$mnt"; mounted=kernel
  else
    mkfs.vfat "$work/img" >/dev/null
    if grep -qw vfat /proc/filesystems; then
      loop=$(losetup --find --show "$work/img"); mount -t vfat "$loop" "$mnt"; mounted=kernel
    else
      fusefat -o rw+ "$work/img" "$mnt" >/dev/null 2>&1; mounted=fuse
    fi
  fi
}
unmount_image() {
  if [ "$mounted" = fuse ]; then fusermount -u "$mnt" >/dev/null 2>&1; else umount "$mnt"; fi
  mounted=""
  [ -n "$loop" ] && losetup -d "$loop"; loop=""
  rm -f "$work/img"
}
seconds() {
  /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  tail -1 "$work/t"
}
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f MiB/s", (s > 0 ? b / 1048576 / s : 0) }'; }

echo "bundle: $((bytes >> 20)) MiB"
for kind in ext4 fat; do
  mount_image "$kind"
  fs=$(awk -v m="$mnt" '$5 == m { for (i = 7; $i != "-"; i++); print $(i + 1) }' /proc/self/mountinfo)
  cp_s=$(seconds sh -c "cp '$bundle' '$mnt/TavroUpdate.zip' && sync '$mnt/TavroUpdate.zip'")
  rm -f "$mnt/TavroUpdate.zip"; sync
  rc_s=$(seconds "$REELCRATE" copy --quiet --to "$mnt" "$bundle")
  printf '%-13s cp + sync %6.2f s (%s)   reelcrate copy %6.2f s (%s; writes, reads back, checks)   ratio %.2f\n' \
    "$fs:" "$cp_s" "$(rate "$cp_s")" "$rc_s" "$(rate "$rc_s")" "$(awk -v a="$rc_s" -v b="$cp_s" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  unmount_image
done
