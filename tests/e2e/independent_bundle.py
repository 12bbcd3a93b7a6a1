#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A second, independent writer of "TavroUpdate.zip", for the checker's end-to-end tests.

It shares no code with reelcrate: the packages are written byte by byte here (the zip
cipher in a few lines, sizes after the data in data descriptors, stored and deflated
entries), the bundle by Python's zipfile (with an archive comment), digests by hashlib
and the sealed password by `openssl enc -aes-128-ecb`. Faults are planted through
hooks that rewrite a document, a package's bytes, a descriptor or the bundle.

    independent_bundle.py OUT.zip FILE...   (videos and pictures by extension)
"""
import base64
import hashlib
import os
import struct
import subprocess
import sys
import zipfile
import zlib

PASSWORD = b"qovmt"
PACKAGING_KEY = b"7c3a9d2e5b8f1046"
MODELS = [("dqk1800s2.0a", "Policy2.xml", "Policy1.xml", 50),
          ("dqk1800s2.0b", "Policy2.xml", "Policy1.xml", 50),
          ("dqk2600qsx3.0", "media_policy.config", "picture_policy.config", 100)]
DEST = "/mnt/flash/mediafiles/"
DATE = "2023-11-12 13:14:15"
DOS_TIME, DOS_DATE = (13 << 11) | (14 << 5) | (15 // 2), ((2023 - 1980) << 9) | (11 << 5) | 12
VIDEO_EXTENSIONS = {".wmv", ".mp4", ".avi", ".mkv", ".flv"}


def md5u(data):
    return hashlib.md5(data).hexdigest().upper()


def _crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = _crc_table()


class ZipCipher:
    """The traditional PKWARE stream cipher."""

    def __init__(self, password):
        self.k0, self.k1, self.k2 = 0x12345678, 0x23456789, 0x34567890
        for b in password:
            self._update(b)

    def _update(self, b):
        self.k0 = CRC_TABLE[(self.k0 ^ b) & 0xFF] ^ (self.k0 >> 8)
        self.k1 = ((self.k1 + (self.k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        self.k2 = CRC_TABLE[(self.k2 ^ (self.k1 >> 24)) & 0xFF] ^ (self.k2 >> 8)

    def encrypt(self, data):
        out = bytearray()
        for b in data:
            t = (self.k2 | 2) & 0xFFFF
            out.append(b ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self._update(b)
        return bytes(out)


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def package_zip(entries, password):
    """entries: [name, data, deflate]. Sizes follow each entry's data (flag bit 3), so the
    check byte of the encryption header is the time's high byte. Returns the bytes and,
    per name, (offset of the stored data, its length)."""
    out, directory, placements = bytearray(), bytearray(), {}
    for name, data, deflate in entries:
        name_b = name.encode()
        crc = zlib.crc32(data)
        stored = raw_deflate(data) if deflate else data
        # Fixed header bytes (from the name): a planted wrong password meets the same
        # check byte every run instead of passing one time in 256.
        header = hashlib.md5(name_b).digest()[:11] + bytes([DOS_TIME >> 8])
        stored = ZipCipher(password).encrypt(header + stored)
        method = 8 if deflate else 0
        flags = 1 | 8
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, DOS_TIME, DOS_DATE, 0, 0, 0, len(name_b), 0)
        out += name_b
        placements[name] = (len(out), len(stored))
        out += stored
        out += struct.pack("<IIII", 0x08074B50, crc, len(stored), len(data))
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, flags, method, DOS_TIME, DOS_DATE, crc,
                                 len(stored), len(data), len(name_b), 0, 0, 0, 0, 0o100644 << 16, offset)
        directory += name_b
    start = len(out)
    out += directory
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), start, 0)
    return bytes(out), placements


def policy_document(group, media, voice):
    first, play, play_id = (100000, "media_play", 1) if group == "media" else (200000, "pic_play", 2)
    lines = ['<?xml version="1.0" encoding="utf-8" ?>',
             '<root resolution="1080*1920" ver="8888888888" templet="p1f5d83ojs1edj1agd1nvh1nhi1gg53.zip">',
             "    <files>", f"        <{group}>"]
    for i, (name, data) in enumerate(media):
        v = f' voice="{voice}"' if group == "media" else ""
        lines.append(f'            <file id="{first + i}" file="{name}" md5="{md5u(data)}"{v} '
                     'b_day="19700101" e_day="20990101" elipse="30" loop="1" />')
    lines += [f"        </{group}>", "    </files>", f'    <{play} id="{play_id}" />', "</root>"]
    return ("\n".join(lines) + "\n").encode()


def manifest(entries):
    lines = ['<?xml version="1.0" encoding="utf-8" ?>']
    for name, data, _ in entries:
        lines.append(f'<File Name="{name}" Src="" Dest="{DEST}" MD5="{md5u(data)}" Ver="1.0.0" Date="{DATE}" '
                     f'Size="{len(data)}" />')
    return ("\n".join(lines) + "\n").encode()


def seal(password, key):
    plain = password + b"*" * (-len(password) % 16)
    result = subprocess.run(["openssl", "enc", "-aes-128-ecb", "-nopad", "-K", key.hex()], input=plain,
                            capture_output=True, check=True)
    return result.stdout


def descriptor(model, package, key):
    sealed = seal(PASSWORD, key)
    name = f"{model}update1.0.0.zip"
    return (b"[Package]\nPassWord=" + sealed + b"\nLen=%d\n" % len(sealed) +
            b"Base64PassWord=" + base64.b64encode(sealed) + b"\n" +
            f"DeviceType={model}\nVersion=1.0.0\nVendor=TAVRO\nRemark=\nPackageName={name}\n"
            f"MD5={md5u(package)}\nPackageType=other\nDate={DATE}\nSize={len(package)}\n".encode())


def build(path, videos, pictures, **plant):
    """videos, pictures: [(generated name, bytes)]. plant: hooks, each optional:
    edit_entries(model, entries), edit_manifest(model, text) -> text, edit_package(model, entries),
    password(model) -> bytes, edit_package_bytes(model, data, placements) -> data,
    seal_key, edit_descriptor(model, data) -> data, edit_bundle(entries), damage(data) -> data."""
    bundle = []
    for model, video_doc, picture_doc, voice in MODELS:
        entries = []
        if videos:
            entries.append([video_doc, policy_document("media", videos, voice), True])
        if pictures:
            entries.append([picture_doc, policy_document("pic", pictures, 0), True])
        # Pictures as they are (stored), videos deflated.
        entries += [[n, d, True] for n, d in videos] + [[n, d, False] for n, d in pictures]
        if "edit_entries" in plant:
            plant["edit_entries"](model, entries)
        text = manifest(entries)
        if "edit_manifest" in plant:
            text = plant["edit_manifest"](model, text)
        entries.append(["Package.xml", text, True])
        if "edit_package" in plant:
            plant["edit_package"](model, entries)
        password = plant["password"](model) if "password" in plant else PASSWORD
        package, placements = package_zip(entries, password)
        if "edit_package_bytes" in plant:
            package = plant["edit_package_bytes"](model, package, placements)
        desc = descriptor(model, package, plant.get("seal_key", PACKAGING_KEY))
        if "edit_descriptor" in plant:
            desc = plant["edit_descriptor"](model, desc)
        bundle += [[f"{model}update1.0.0.zip", package], [f"{model}.config", desc]]
    if "edit_bundle" in plant:
        plant["edit_bundle"](bundle)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.comment = b"written by the independent test writer"
        for name, data in bundle:
            info = zipfile.ZipInfo(name, date_time=(2023, 11, 12, 13, 14, 16))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    if "damage" in plant:
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(plant["damage"](data))


if __name__ == "__main__":
    files = sys.argv[2:]
    media = {True: [], False: []}
    for f in files:
        video = os.path.splitext(f)[1].lower() in VIDEO_EXTENSIONS
        kind = "Video" if video else "Picture"
        with open(f, "rb") as fh:
            media[video].append((f"Tavro{kind}{len(media[video])}{os.path.splitext(f)[1]}", fh.read()))
    build(sys.argv[1], media[True], media[False])
