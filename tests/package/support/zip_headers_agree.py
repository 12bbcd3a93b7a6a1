#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every entry's local header says what its central header says.

Sizes are taken from a zip64 block only where the 32-bit field holds 0xFFFFFFFF, and
a local zip64 block must come with such fields (readers that stream local headers
rely on it). Prints the disagreements; exit status 0 when there are none.
"""
import struct
import sys
import zipfile

MAX32 = 0xFFFFFFFF
problems = []
path = sys.argv[1]
with zipfile.ZipFile(path) as z, open(path, "rb") as f:
    for info in z.infolist():
        f.seek(info.header_offset)
        (sig, version, flag, method, _time, _date, crc, csize, usize, nlen,
         xlen) = struct.unpack("<IHHHHHIIIHH", f.read(30))
        name = f.read(nlen)
        extra = f.read(xlen)
        zip64 = None
        pos = 0
        while pos + 4 <= len(extra):
            tag, size = struct.unpack_from("<HH", extra, pos)
            if tag == 1:
                zip64 = extra[pos + 4:pos + 4 + size]
            pos += 4 + size
        big = [v for v in (usize, csize) if v == MAX32]
        if zip64 is not None and not big:
            problems.append(f"{info.filename}: zip64 block beside 32-bit sizes")
        if big:
            if zip64 is None or len(zip64) < 8 * len(big):
                problems.append(f"{info.filename}: 0xFFFFFFFF without a zip64 block")
                continue
            values = list(struct.unpack_from("<" + "Q" * len(big), zip64))
            if usize == MAX32:
                usize = values.pop(0)
            if csize == MAX32:
                csize = values.pop(0)
            if version < 45:
                problems.append(f"{info.filename}: zip64 sizes with version {version}")
        local = (sig, name, flag, method, crc, csize, usize)
        central = (0x04034B50, info.orig_filename.encode(), info.flag_bits,
                   info.compress_type, info.CRC, info.compress_size, info.file_size)
        if local != central:
            problems.append(f"{info.filename}: local {local[2:]} central {central[2:]}")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
