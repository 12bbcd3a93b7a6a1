#!/usr/bin/env python3
"""Reads every entry of a zip archive (CRC checked); exit status 0 when all read."""
import argparse
import zipfile

parser = argparse.ArgumentParser()
parser.add_argument("--pwd")
parser.add_argument("archive")
args = parser.parse_args()
pwd = args.pwd.encode() if args.pwd is not None else None
with zipfile.ZipFile(args.archive) as z:
    for info in z.infolist():
        with z.open(info, pwd=pwd) as f:
            while f.read(1 << 20):
                pass
