#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads every entry of a zip archive (CRC checked); exit status 0 when all read.

--limit N reads only the first N bytes of larger entries (Python decrypts in pure
Python, about 2 MB/s), which still proves the directory and the entry's start.
"""
import argparse
import zipfile

parser = argparse.ArgumentParser()
parser.add_argument("--pwd")
parser.add_argument("--limit", type=int)
parser.add_argument("archive")
args = parser.parse_args()
pwd = args.pwd.encode() if args.pwd is not None else None
with zipfile.ZipFile(args.archive) as z:
    for info in z.infolist():
        with z.open(info, pwd=pwd) as f:
            if args.limit is not None and info.file_size > args.limit:
                if len(f.read(args.limit)) != args.limit:
                    raise SystemExit(f"{info.filename}: short read")
                continue
            while f.read(1 << 20):
                pass
