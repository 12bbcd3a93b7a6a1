#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of `reelcrate copy` and `reelcrate drives`: the copy is checked with
hashlib and unzip, on a plain folder and (as root) on a FAT image mounted with the kernel's
vfat or with fusefat, then looked at again after a fresh mount and with fsck.fat.

    copy_test.py REELCRATE [unittest arguments, e.g. a suite name]
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

REELCRATE = None


def run(*args, cwd=None):
    return subprocess.run([REELCRATE, *args], cwd=cwd, capture_output=True, timeout=240)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sha256(path):
    return hashlib.sha256(read(path)).hexdigest()


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="reelcrate-copy-")
        rnd = random.Random(5)
        media = os.path.join(self.tmp, "intro.mp4")
        with open(media, "wb") as f:
            f.write(rnd.randbytes(3 << 20))
        work = os.path.join(self.tmp, "work")
        result = run("pack", "--quiet", "--workdir", work, media)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.bundle = os.path.join(work, "TavroUpdate.zip")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        return path

    def assert_copied(self, target):
        result = run("copy", "--quiet", "--to", target, self.bundle)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        copy = os.path.join(os.path.realpath(target), "TavroUpdate.zip")
        self.assertEqual(result.stdout.decode(), copy + "\n")
        self.assertIn(sha256(self.bundle)[:16], result.stderr.decode())
        return copy


class CommandLine(Case):
    def test_copy_to_a_folder_replaces_the_earlier_bundle(self):
        target = self.folder("stick")
        write(os.path.join(target, "TavroUpdate.zip"), b"earlier")
        copy = self.assert_copied(target)
        self.assertEqual(sha256(copy), sha256(self.bundle))
        subprocess.run(["unzip", "-tq", copy], check=True, capture_output=True)
        self.assertEqual(sorted(os.listdir(target)), ["TavroUpdate.zip"])

    def test_default_bundle_is_the_current_folders(self):
        target = self.folder("stick")
        result = run("copy", "--quiet", "--to", target, cwd=os.path.dirname(self.bundle))
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def test_a_damaged_bundle_fails_and_leaves_the_earlier_one(self):
        target = self.folder("stick")
        write(os.path.join(target, "TavroUpdate.zip"), b"earlier")
        damaged = os.path.join(self.tmp, "damaged.zip")
        data = bytearray(read(self.bundle))
        data[len(data) // 2] ^= 0xFF
        write(damaged, data)
        result = run("copy", "--quiet", "--to", target, damaged)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn("校验未通过", result.stderr.decode())
        self.assertEqual(os.listdir(target), ["TavroUpdate.zip"])
        self.assertEqual(read(os.path.join(target, "TavroUpdate.zip")), b"earlier")

    def test_failures_and_usage_errors(self):
        cases = [
            (["copy", "--to", os.path.join(self.tmp, "none"), self.bundle], 1, "No such file or directory"),
            (["copy", "--to", self.folder("t"), os.path.join(self.tmp, "none.zip")], 1, "No such file or directory"),
            (["copy", "--bogus"], 2, "unknown option"),
            (["copy", "--to"], 2, "--to needs a folder"),
            (["copy", "--to", self.folder("t"), self.bundle, self.bundle], 2, "one bundle"),
            (["drives", "extra"], 2, "no arguments"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, status, result.stderr.decode())
                self.assertIn(text, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
        self.assertEqual(os.listdir(self.folder("t")), [])

    def test_drives_lists_without_failing(self):
        result = run("drives")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        for line in result.stdout.decode().splitlines():
            self.assertEqual(len(line.split("\t")), 5, line)


class Stick(Case):
    """A FAT image as the stick; needs root."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root (loop devices and mounts)")
        for tool in ("mkfs.vfat", "fsck.fat"):
            if not shutil.which(tool):
                self.skipTest(tool + " missing (dosfstools)")
        super().setUp()
        self.image = os.path.join(self.tmp, "stick.img")
        with open(self.image, "wb") as f:
            f.truncate(32 << 20)
        subprocess.run(["mkfs.vfat", "-n", "STICK", self.image], check=True, capture_output=True)
        self.mnt = self.folder("mnt")
        self.mounted = None

    def tearDown(self):
        self.unmount()
        super().tearDown()

    def mount(self):
        kernel = subprocess.run(["mount", "-o", "loop", "-t", "vfat", self.image, self.mnt], capture_output=True)
        if kernel.returncode == 0:
            self.mounted = "kernel"
            return
        if not shutil.which("fusefat"):
            self.skipTest("no vfat in this kernel and no fusefat")
        fuse = subprocess.run(["fusefat", "-o", "rw+", self.image, self.mnt], capture_output=True)
        if fuse.returncode != 0:
            self.skipTest("fusefat cannot mount: " + fuse.stderr.decode())
        self.mounted = "fuse"

    def unmount(self):
        if self.mounted == "fuse":
            subprocess.run(["fusermount", "-u", self.mnt], capture_output=True)
        elif self.mounted == "kernel":
            subprocess.run(["umount", self.mnt], capture_output=True)
        self.mounted = None

    def test_copy_survives_a_fresh_mount_and_fsck(self):
        self.mount()
        self.assert_copied(self.mnt)
        self.unmount()
        fsck = subprocess.run(["fsck.fat", "-n", self.image], capture_output=True)
        self.assertEqual(fsck.returncode, 0, fsck.stdout.decode() + fsck.stderr.decode())
        self.mount()
        names = [n for n in os.listdir(self.mnt) if n.upper() != "STICK"]
        self.assertEqual(names, ["TavroUpdate.zip"])
        self.assertEqual(sha256(os.path.join(self.mnt, "TavroUpdate.zip")), sha256(self.bundle))
        check = run("verify", "--quiet", os.path.join(self.mnt, "TavroUpdate.zip"))
        self.assertEqual(check.returncode, 0, check.stdout.decode())


if __name__ == "__main__":
    REELCRATE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
