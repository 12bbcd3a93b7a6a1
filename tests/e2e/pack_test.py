#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of `reelcrate pack` with Python's zipfile, unzip, 7z and openssl.

    pack_test.py REELCRATE [unittest arguments, e.g. a suite name]
"""
import base64
import hashlib
import io
import os
import pty
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib

REELCRATE = None
PASSWORD = b"qovmt"
SEAL_KEY_HEX = b"7c3a9d2e5b8f1046".hex()
MODELS = [("dqk1800s2.0a", "Policy2.xml", "Policy1.xml", 50),
          ("dqk1800s2.0b", "Policy2.xml", "Policy1.xml", 50),
          ("dqk2600qsx3.0", "media_policy.config", "picture_policy.config", 100)]
DATE = rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"
DESCRIPTOR = re.compile(
    rb"\[Package\]\nPassWord=(?P<sealed>(?s:.{16}))\nLen=16\nBase64PassWord=(?P<b64>[A-Za-z0-9+/]{22}==)\n"
    rb"DeviceType=(?P<model>.*)\nVersion=1\.0\.0\nVendor=TAVRO\nRemark=\nPackageName=(?P<name>.*)\n"
    rb"MD5=(?P<md5>[0-9A-F]{32})\nPackageType=other\nDate=" + DATE + rb"\nSize=(?P<size>[1-9][0-9]*)\n")


def md5u(data):
    return hashlib.md5(data).hexdigest().upper()


def policy_document(kind, names, sources, voice):
    """The play-policy document the devices read, byte for byte."""
    first, play, play_id = (100000, "media_play", 1) if kind == "media" else (200000, "pic_play", 2)
    lines = ['<?xml version="1.0" encoding="utf-8" ?>',
             '<root resolution="1080*1920" ver="8888888888" templet="p1f5d83ojs1edj1agd1nvh1nhi1gg53.zip">',
             "    <files>", f"        <{kind}>"]
    for i, (name, src) in enumerate(zip(names, sources)):
        v = f' voice="{voice}"' if kind == "media" else ""
        with open(src, "rb") as f:
            digest = md5u(f.read())
        lines.append(f'            <file id="{first + i}" file="{name}" md5="{digest}"{v} '
                     'b_day="19700101" e_day="20990101" elipse="30" loop="1" />')
    lines += [f"        </{kind}>", "    </files>", f'    <{play} id="{play_id}" />', "</root>"]
    return ("\n".join(lines) + "\n").encode()


def without_warnings(stderr):
    """stderr's text without the probe's warning lines (random-byte media are flagged)."""
    return "".join(line for line in stderr.decode().splitlines(keepends=True) if not line.startswith("警告: "))


def run(*args, cwd=None, env=None):
    return subprocess.run([REELCRATE, *args], cwd=cwd, capture_output=True, timeout=240,
                          env=None if env is None else {**os.environ, **env})


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="reelcrate-e2e-")
        self.src = os.path.join(self.tmp, "media source")
        self.work = os.path.join(self.tmp, "work")
        os.makedirs(self.src)
        os.makedirs(self.work)
        self.rnd = random.Random(7)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def media(self, name, size, compressible=False):
        path = os.path.join(self.src, name)
        data = (b"frame " * size)[:size] if compressible else self.rnd.randbytes(size)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def listing(self):
        return sorted(os.listdir(self.work))

    def pack(self, *args):
        return run("pack", "--workdir", self.work, *args)


class BundleCase(Case):
    """Every byte of a bundle checked against the sources."""

    def check_bundle(self, videos, pictures):
        """videos/pictures: (generated name, source path) in row order."""
        bundle_path = os.path.join(self.work, "TavroUpdate.zip")
        with zipfile.ZipFile(bundle_path) as bundle:
            self.assertIsNone(bundle.testzip())
            expected = [n for m in MODELS for n in (f"{m[0]}update1.0.0.zip", f"{m[0]}.config")]
            self.assertEqual([i.filename for i in bundle.infolist()], expected)
            self.assertFalse(any(i.flag_bits & 1 for i in bundle.infolist()), "bundle must not be encrypted")
            files = {n: bundle.read(n) for n in expected}
        for model, video_doc, picture_doc, voice in MODELS:
            package = files[f"{model}update1.0.0.zip"]
            with self.subTest(model=model):
                self.check_package(model, package, videos, pictures, video_doc, picture_doc, voice)
                self.check_descriptor(model, files[f"{model}.config"], package)

    def check_package(self, model, package, videos, pictures, video_doc, picture_doc, voice):
        docs = {}
        if videos:
            docs[video_doc] = policy_document("media", *zip(*videos), voice)
        if pictures:
            docs[picture_doc] = policy_document("pic", *zip(*pictures), 0)
        media = dict(videos + pictures)
        names = list(docs) + [n for n, _ in videos + pictures] + ["Package.xml"]
        with zipfile.ZipFile(io.BytesIO(package)) as z:
            self.assertEqual([i.filename for i in z.infolist()], names)
            self.assertTrue(all(i.flag_bits & 1 for i in z.infolist()), "every entry is encrypted")
            contents = {n: z.read(n, pwd=PASSWORD) for n in names}
            # One check byte: a wrong password slips past it 1 time in 256 and then
            # fails in inflate or the CRC check.
            with self.assertRaises((RuntimeError, zlib.error, zipfile.BadZipFile)):
                z.read(names[0], pwd=b"wrong")
        for name, doc in docs.items():
            self.assertEqual(contents[name], doc, name)
        for name, src in media.items():
            with open(src, "rb") as f:
                self.assertEqual(contents[name], f.read(), name)
        manifest = contents["Package.xml"].split(b"\n")
        self.assertEqual(manifest[0], b'<?xml version="1.0" encoding="utf-8" ?>')
        self.assertEqual(manifest[-1], b"", "the manifest ends with a line feed")
        records = manifest[1:-1]
        self.assertEqual(len(records), len(names) - 1)
        for line, name in zip(records, names):
            data = contents[name]
            pattern = (rb'<File Name="' + re.escape(name.encode()) + rb'" Src="" Dest="/mnt/flash/mediafiles/" MD5="'
                       + md5u(data).encode() + rb'" Ver="1.0.0" Date="' + DATE + rb'" Size="'
                       + str(len(data)).encode() + rb'" />')
            self.assertRegex(line, pattern)
        # Independent tools accept the package and its password.
        path = os.path.join(self.tmp, f"{model}.zip")
        with open(path, "wb") as f:
            f.write(package)
        for cmd in (["unzip", "-t", "-P", PASSWORD.decode(), path], ["7z", "t", "-p" + PASSWORD.decode(), path]):
            result = subprocess.run(cmd, capture_output=True)
            self.assertEqual(result.returncode, 0, f"{cmd[0]}: {result.stdout[-400:]!r}")

    def check_descriptor(self, model, descriptor, package):
        m = DESCRIPTOR.fullmatch(descriptor)
        self.assertIsNotNone(m, descriptor)
        self.assertEqual(m["model"], model.encode())
        self.assertEqual(m["name"], f"{model}update1.0.0.zip".encode())
        self.assertEqual(m["md5"], md5u(package).encode())
        self.assertEqual(int(m["size"]), len(package))
        self.assertEqual(base64.b64decode(m["b64"]), m["sealed"])
        opened = subprocess.run(["openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", SEAL_KEY_HEX],
                                input=m["sealed"], capture_output=True)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        self.assertEqual(opened.stdout.rstrip(b"*"), PASSWORD)

    def check_success(self, result, operator_files):
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), os.path.join(self.work, "TavroUpdate.zip") + "\n")
        self.assertEqual(without_warnings(result.stderr), "生成媒体包成功!\n")
        self.assertEqual(self.listing(), sorted(operator_files + ["TavroUpdate.zip"]))


class Bundles(BundleCase):
    """Successful builds."""

    def test_both_lists(self):
        with open(os.path.join(self.work, "notes.txt"), "w") as f:
            f.write("the operator's own file\n")
        v0, v1 = self.media("intro.mp4", 3000), self.media("Outro.MP4", 0)
        p0, p1 = self.media("price list.bmp", 5000, compressible=True), self.media("logo.png", 10240)
        # Bare files go by extension (any letter case); flags name the list outright.
        result = self.pack(v0, "--picture", p0, v1, p1)
        self.check_success(result, ["notes.txt"])
        self.check_bundle([("TavroVideo0.mp4", v0), ("TavroVideo1.MP4", v1)],
                          [("TavroPicture0.bmp", p0), ("TavroPicture1.png", p1)])

    def test_videos_only(self):
        v0, v1 = self.media("spot.wmv", 4000), self.media("menu loop.mkv", 1)
        self.check_success(self.pack("--video", v0, "--video", v1), [])
        self.check_bundle([("TavroVideo0.wmv", v0), ("TavroVideo1.mkv", v1)], [])

    def test_pictures_only(self):
        p0 = self.media("anim.gif", 2048)
        self.check_success(self.pack(p0), [])
        self.check_bundle([], [("TavroPicture0.gif", p0)])

    def test_same_source_twice_gets_two_rows(self):
        v0 = self.media("intro.flv", 1500)
        self.check_success(self.pack(v0, v0), [])
        self.check_bundle([("TavroVideo0.flv", v0), ("TavroVideo1.flv", v0)], [])

    def test_rebuild_replaces_the_bundle(self):
        v0 = self.media("a.avi", 100)
        self.check_success(self.pack(v0), [])
        p0 = self.media("b.jpg", 100)
        self.check_success(self.pack(p0), [])
        self.check_bundle([], [("TavroPicture0.jpg", p0)])


    def test_media_entries_carry_the_build_time_not_the_sources(self):
        # Sources from 1975, 2150 and just now: every entry of every package, media
        # included, bears a local time within the build's run.
        v0, v1, p0 = self.media("old.mp4", 3000), self.media("future.avi", 2000), self.media("now.png", 500)
        os.utime(v0, (173000000, 173000000))
        os.utime(v1, (5680281600, 5680281600))
        start = time.time()
        self.check_success(self.pack(v0, v1, p0), [])
        end = time.time()

        def stamp(t):  # local time as a zip entry holds it, to the even second
            tm = time.localtime(t)
            return tm[:5] + (tm.tm_sec // 2 * 2,)

        with zipfile.ZipFile(os.path.join(self.work, "TavroUpdate.zip")) as bundle:
            packages = [bundle.read(f"{m[0]}update1.0.0.zip") for m in MODELS]
        for package in packages:
            with zipfile.ZipFile(io.BytesIO(package)) as z:
                self.assertEqual(len(z.infolist()), 6)
                for info in z.infolist():
                    self.assertTrue(stamp(start) <= info.date_time <= stamp(end), (info.filename, info.date_time))

    def test_source_date_epoch_makes_bundles_reproducible(self):
        v0, p0 = self.media("a.mp4", 70000), self.media("b.bmp", 9000, compressible=True)
        epoch = {"SOURCE_DATE_EPOCH": "1700000000"}  # 2023-11-14 22:13:20 UTC, before the files
        bundle = os.path.join(self.work, "TavroUpdate.zip")

        def build(env):
            result = run("pack", "--workdir", self.work, v0, p0, env=env)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            with open(bundle, "rb") as f:
                return f.read()

        first = build(epoch)
        self.check_bundle([("TavroVideo0.mp4", v0)], [("TavroPicture0.bmp", p0)])
        os.utime(v0, (173000000, 173000000))  # a source from 1975: its own time plays no part
        self.assertEqual(build(epoch), first)
        self.assertNotEqual(build({"SOURCE_DATE_EPOCH": "1700000100"}), first)
        self.assertNotEqual(build({}), first)
        # Every time written is the epoch, in UTC.
        with zipfile.ZipFile(io.BytesIO(first)) as z:
            for info in z.infolist():
                self.assertEqual(info.date_time, (2023, 11, 14, 22, 13, 20))
            package = z.read("dqk1800s2.0aupdate1.0.0.zip")
            self.assertIn(b"Date=2023-11-14 22:13:20\n", z.read("dqk1800s2.0a.config"))
        with zipfile.ZipFile(io.BytesIO(package)) as z:
            z.setpassword(PASSWORD)
            self.assertEqual({i.date_time for i in z.infolist()}, {(2023, 11, 14, 22, 13, 20)})
            self.assertEqual(z.read("Package.xml").count(b'Date="2023-11-14 22:13:20"'), 4)

    def test_verify_checks_the_new_bundle_before_it_is_put_in_place(self):
        v0, p0 = self.media("a.mp4", 5000), self.media("b.png", 300)
        result = self.pack("--verify", v0, p0)
        self.check_success(result, [])
        self.check_bundle([("TavroVideo0.mp4", v0)], [("TavroPicture0.png", p0)])

    def test_malformed_source_date_epoch_is_a_usage_error(self):
        result = run("pack", "--workdir", self.work, self.media("a.mp4", 10), env={"SOURCE_DATE_EPOCH": "soon"})
        self.assertEqual(result.returncode, 2)
        self.assertIn("SOURCE_DATE_EPOCH", result.stderr.decode())
        self.assertEqual(self.listing(), [])


class Failures(Case):
    """Failed builds: the messages, exit 1, and the working folder as it was."""

    def earlier_bundle(self):
        path = os.path.join(self.work, "TavroUpdate.zip")
        with open(path, "wb") as f:
            f.write(b"an earlier bundle")
        return path

    def assert_untouched(self, path):
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"an earlier bundle")

    def test_both_lists_empty(self):
        # No files is a usage error, and an empty command creates nothing.
        before = self.listing()
        result = self.pack()
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertTrue(result.stderr.decode().startswith("reelcrate: pack needs at least one media file\n"))
        self.assertEqual(self.listing(), before)
        fresh = os.path.join(self.tmp, "not yet")
        result = run("pack", "--workdir", fresh)
        self.assertEqual(result.returncode, 2)
        self.assertFalse(os.path.exists(fresh), "an empty build creates nothing")

    def test_missing_source(self):
        earlier = self.earlier_bundle()
        good = self.media("intro.mp4", 500)
        missing = os.path.join(self.src, "gone.avi")
        result = self.pack(good, "--picture", self.media("p.png", 10), missing)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(without_warnings(result.stderr),
                         f"Open {missing} fail: No such file or directory\nCopy {missing} fail\n生成媒体包失败!\n")
        self.assertEqual(result.stdout, b"")
        self.assert_untouched(earlier)
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])

    def test_names_the_build_uses_are_never_touched(self):
        # Files and folders the operator keeps under the build's intermediate names.
        names = ["dqk1800s2.0bupdate1.0.0.zip", "dqk2600qsx3.0.config", "TavroUpdate.zip.tmp", "Package.xml",
                 "Policy2.xml", "TavroVideo0.mp4"]
        for name in names:
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(name.encode())
        os.mkdir(os.path.join(self.work, "media_policy.config"))
        result = self.pack(self.media("v.mp4", 700))
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in names:
            with open(os.path.join(self.work, name), "rb") as f:
                self.assertEqual(f.read(), name.encode())
        self.assertEqual(self.listing(), sorted(names + ["media_policy.config", "TavroUpdate.zip"]))

    def test_bundle_that_cannot_be_put_in_place_fails(self):
        os.mkdir(os.path.join(self.work, "TavroUpdate.zip"))
        result = self.pack(self.media("v.mp4", 700))
        self.assertEqual(result.returncode, 1)
        lines = without_warnings(result.stderr).splitlines()
        self.assertEqual(lines, [f"Write {self.work}/TavroUpdate.zip fail: Is a directory", "生成媒体包失败!"])
        self.assertEqual(result.stdout, b"")
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])
        self.assertEqual(os.listdir(os.path.join(self.work, "TavroUpdate.zip")), [])


    def test_unwritable_folder_names_the_reason(self):
        # Root may write anywhere: the build then runs as nobody.
        earlier = self.earlier_bundle()
        media = self.media("v.mp4", 700)
        for path in (self.tmp, self.src):
            os.chmod(path, 0o755)
        os.chmod(media, 0o644)
        os.chmod(earlier, 0o644)
        os.chmod(self.work, 0o555)
        command = [REELCRATE, "pack", "--workdir", self.work, media]
        if os.geteuid() == 0:
            if not shutil.which("setpriv"):
                self.skipTest("needs setpriv to run as another user")
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        result = subprocess.run(command, capture_output=True, timeout=240)
        os.chmod(self.work, 0o755)
        self.assertEqual(result.returncode, 1)
        # Refused by the room check, before anything is written.
        self.assertEqual(without_warnings(result.stderr),
                         f"reelcrate: 工作文件夹不可写入，未生成媒体包：{self.work}: Permission denied\n")
        self.assertEqual(result.stdout, b"")
        self.assert_untouched(earlier)
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])


class Lists(BundleCase):
    """`pack --list`: a saved list's rows, names, order and working folder."""

    def write_list(self, text, name="week.rclist"):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path

    def test_rows_keep_their_names_order_and_folder(self):
        v0, v1 = self.media("intro.mp4", 3000), self.media("Outro.MP4", 10)
        p0 = self.media("logo.png", 500)
        # Relative sources are read against the list's folder; the names are kept, moved rows too.
        listed = self.write_list("reelcrate-list 1\n# saved\nworkdir\twork\n"
                                 "video\tTavroVideo1.MP4\tmedia source/Outro.MP4\n"
                                 f"video\tTavroVideo0.mp4\t{v0}\n"
                                 "picture\tTavroPicture4.png\tmedia source/logo.png\n")
        result = run("pack", "--list", listed, cwd=self.src)
        self.check_success(result, [])
        self.check_bundle([("TavroVideo1.MP4", v1), ("TavroVideo0.mp4", v0)], [("TavroPicture4.png", p0)])
        # Files named besides the list follow it under numbers no row carries.
        p1 = self.media("extra.jpg", 10)
        other = os.path.join(self.tmp, "other")
        result = run("pack", "--list", listed, "--workdir", other, p1)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), os.path.join(other, "TavroUpdate.zip") + "\n")
        self.work = other
        self.check_bundle([("TavroVideo1.MP4", v1), ("TavroVideo0.mp4", v0)],
                          [("TavroPicture4.png", p0), ("TavroPicture1.jpg", p1)])

    def test_damaged_list_is_refused_naming_its_line(self):
        self.media("a.mp4", 10)
        for text, line, reason in [
                ("reelcrate-list 1\nvideo\tTavroVideo0.mp4\tmedia source/a.mp4\nvideo TavroVideo1.mp4 b.mp4\n",
                 3, "无法识别的记录"),
                ("reelcrate-list 1\nvideo\tTavroVideo0.mp4\n", 2, "字段数目不对"),
                ("reelcrate-list 7\n", 1, "列表文件的版本比本程序新，请用新版 Reelcrate 打开"),
                ("<?xml version='1.0'?>\n", 1, "不是 Reelcrate 列表文件")]:
            with self.subTest(line=line, reason=reason):
                listed = self.write_list(text)
                result = self.pack("--list", listed)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), f"reelcrate: 列表文件 {listed} 第 {line} 行有误：{reason}\n")
                self.assertEqual(result.stdout, b"")
                self.assertEqual(self.listing(), [])
        missing = os.path.join(self.tmp, "gone.rclist")
        result = self.pack("--list", missing)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(), f"reelcrate: 无法读取列表文件：{missing}: No such file or directory\n")


class Disk(Case):
    """Room the build needs in the working folder's file system."""

    def mount_tmpfs(self, size_kib):
        if os.geteuid() != 0 or not shutil.which("mount"):
            self.skipTest("needs root to mount a tmpfs")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k", "tmpfs", self.work],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("tmpfs cannot be mounted here: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", self.work], check=True)

    def test_full_disk_names_the_reason_and_keeps_the_earlier_bundle(self):
        self.mount_tmpfs(1024)
        earlier = os.path.join(self.work, "TavroUpdate.zip")
        with open(earlier, "wb") as f:
            f.write(b"an earlier bundle")
        result = self.pack(self.media("v.mp4", 3 << 20))
        self.assertEqual(result.returncode, 1)
        lines = without_warnings(result.stderr).splitlines()
        # The room check refuses before anything is written, with the amounts.
        self.assertEqual(lines[0], f"reelcrate: 工作文件夹空间不足，未生成媒体包：{self.work}")
        self.assertRegex(lines[1], r"^需要约 13 MB，可用 \d+(\.\d)? [KM]B，还缺 1\d(\.\d)? MB: No space left on device$")
        self.assertEqual(len(lines), 2)
        self.assertEqual(result.stdout, b"")
        with open(earlier, "rb") as f:
            self.assertEqual(f.read(), b"an earlier bundle")
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])

    def test_room_for_four_and_a_half_times_the_media_suffices(self):
        media = [self.media("v.mp4", 6 << 20), self.media("w.mkv", 3 << 20), self.media("p.png", 1 << 20)]
        total = sum(os.path.getsize(m) for m in media)
        self.mount_tmpfs(int(total * 4.4) // 1024 + 256)  # a little room for the file system's own use
        result = self.pack(*media)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])
        with zipfile.ZipFile(os.path.join(self.work, "TavroUpdate.zip")) as bundle:
            self.assertIsNone(bundle.testzip())


class CommandLine(Case):
    """Arguments, usage errors and the working folder."""

    def test_usage_errors_exit_2_and_name_the_problem(self):
        v = self.media("a.mp4", 10)
        for args, needle in [(["pack", "--workdir", self.work, os.path.join(self.src, "readme.txt")], "readme.txt"),
                             (["pack", "--workdir", self.work, os.path.join(self.src, "noext")], "noext"),
                             (["pack", "--workdir", self.work, v, "--video"], "--video"),
                             (["pack", "--bogus", v], "--bogus"),
                             (["explode"], "explode")]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(needle, result.stderr.decode())
                self.assertEqual(self.listing(), [])

    def test_help_and_version(self):
        for args in (["--help"], ["pack", "--help"]):
            result = run(*args)
            self.assertEqual(result.returncode, 0)
            self.assertIn("reelcrate pack", result.stdout.decode())
        result = run("--version")
        self.assertEqual(result.returncode, 0)
        # The project's version, which the build passes in.
        expected = os.environ.get("REELCRATE_PROJECT_VERSION")
        first, *rest = result.stdout.decode().splitlines()
        if expected:
            self.assertEqual(first, f"reelcrate {expected}")
        else:
            self.assertRegex(first, r"^reelcrate \d+(\.\d+){2,3}$")
        # The licence, by its SPDX name, on the line after the version.
        self.assertTrue(rest and rest[0].startswith("License GPL-3.0-or-later: "), rest)

    def test_default_workdir_is_the_current_folder_and_relative_paths_work(self):
        self.media("clip.mp4", 300)
        result = run("pack", "--quiet", "../media source/clip.mp4", cwd=self.work)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), os.path.join(self.work, "TavroUpdate.zip") + "\n")
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])

    def test_progress_bar_only_on_a_terminal(self):
        v = self.media("v.mp4", 100)

        def stderr_on_a_terminal(*extra):
            master, slave = pty.openpty()
            proc = subprocess.Popen([REELCRATE, "pack", *extra, "--workdir", self.work, v],
                                    stdout=subprocess.PIPE, stderr=slave)
            os.close(slave)
            seen = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the terminal is gone once the program ends
                    break
                if not chunk:
                    break
                seen += chunk
            os.close(master)
            self.assertEqual(proc.wait(timeout=60), 0)
            proc.stdout.close()
            return seen.decode()

        shown = stderr_on_a_terminal()
        self.assertIn("100%", shown)
        self.assertRegex(shown, r"\d+% \d+(\.\d)? (B|KiB) / \d+(\.\d)? (B|KiB)")
        self.assertIn("生成媒体包成功!", shown)
        quiet = stderr_on_a_terminal("--quiet")
        self.assertNotIn("%", quiet)
        self.assertIn("生成媒体包成功!", quiet)

    def test_workdir_refused_before_anything_is_created(self):
        v = self.media("a.mp4", 10)
        too_long = os.path.join(self.tmp, "x" * 250, "y" * 250, "z" * 20)
        result = run("pack", "--workdir", too_long, v)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(), f"工作文件夹路径超过511字节，无法使用：{too_long}\n")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "x" * 250)))
        # A link to a folder that is not there is told as such; nothing is made at its end.
        gone = os.path.join(self.tmp, "gone", "deeper")
        link = os.path.join(self.tmp, "link")
        os.symlink(gone, link)
        result = run("pack", "--workdir", link, v)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         f"reelcrate: cannot use {link}: {link} is a symbolic link to {gone}, which does not exist\n")
        self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "gone")))

    def test_missing_workdir_is_created_however_deep(self):
        # Deeper than an archive name may be long: the archives are named relative to it.
        work = os.path.join(self.tmp, *[f"folder-level-{i:02d}" for i in range(18)])
        self.assertGreater(len(work), 300)
        result = run("pack", "--workdir", work, self.media("x.png", 64))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(os.listdir(work), ["TavroUpdate.zip"])


class Interrupt(Case):
    """Signals, a killed job and two jobs at once in one working folder."""

    def setUp(self):
        super().setUp()
        self.video = self.media("long.mp4", 24 << 20)
        self.earlier = os.path.join(self.work, "TavroUpdate.zip")
        with open(self.earlier, "wb") as f:
            f.write(b"an earlier bundle")

    def start(self, *media):
        return subprocess.Popen([REELCRATE, "pack", "--quiet", "--workdir", self.work, *media],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def job_files(self):
        """What the running job's own folder holds (None while there is none)."""
        for name in os.listdir(self.work):
            if name.startswith(".reelcrate-job-"):
                try:
                    return os.listdir(os.path.join(self.work, name))
                except FileNotFoundError:
                    return None
        return None

    def wait_for(self, proc, moment):
        """Until the job has reached the moment: its folder made (the sources are being
        read), a package started, or the bundle started."""
        want = {"digest": lambda files: True,
                "packages": lambda files: any(n.endswith("update1.0.0.zip") for n in files),
                "bundle": lambda files: "TavroUpdate.zip" in files}[moment]
        while proc.poll() is None:
            files = self.job_files()
            if files is not None and want(files):
                return
            time.sleep(0.002)
        self.fail(f"the job ended before {moment}: {proc.stderr.read().decode()}")

    def assert_earlier_bundle_alone(self):
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])
        with open(self.earlier, "rb") as f:
            self.assertEqual(f.read(), b"an earlier bundle")

    def test_signals_cancel_at_any_moment_and_leave_nothing(self):
        for sig, moment in [(signal.SIGINT, "digest"), (signal.SIGTERM, "packages"), (signal.SIGINT, "bundle"),
                            (signal.SIGHUP, "packages"), (signal.SIGTERM, "bundle")]:
            with self.subTest(signal=sig.name, moment=moment):
                proc = self.start(self.video)
                self.wait_for(proc, moment)
                proc.send_signal(sig)
                out, err = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 128 + sig, err.decode())
                self.assertEqual(out, b"")
                self.assertTrue(err.decode().endswith("已取消生成媒体包\n"), err.decode())
                self.assertNotIn("生成媒体包成功!", err.decode())
                self.assert_earlier_bundle_alone()

    def test_killed_job_is_cleaned_up_by_the_next(self):
        proc = self.start(self.video)
        self.wait_for(proc, "packages")
        proc.kill()
        proc.communicate(timeout=60)
        self.assertEqual(len(self.listing()), 2, "the killed job's folder stays until the next job")
        result = self.pack(self.media("p.png", 1000))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])
        with zipfile.ZipFile(self.earlier) as bundle:
            self.assertIsNone(bundle.testzip())

    def test_second_pack_in_the_same_folder_is_refused(self):
        proc = self.start(self.video)
        self.wait_for(proc, "digest")
        second = self.pack(self.media("p.png", 1000))
        self.assertEqual(second.returncode, 1)
        self.assertEqual(without_warnings(second.stderr), f"该工作目录中已有打包任务正在进行：{self.work}\n")
        self.assertEqual(second.stdout, b"")
        out, err = proc.communicate(timeout=120)
        self.assertEqual(proc.returncode, 0, err.decode())
        self.assertEqual(out.decode(), self.earlier + "\n")
        self.assertEqual(self.listing(), ["TavroUpdate.zip"])
        with zipfile.ZipFile(self.earlier) as bundle:
            self.assertIsNone(bundle.testzip())
            self.assertEqual(len(bundle.namelist()), 6)


class Large(Case):
    """A media file of 2 GiB and more (sparse): 64-bit sizes all the way through."""

    def test_media_over_2_gib(self):
        for size in [(1 << 31) + 5, (5 << 30) + 3]:  # 32-bit sizes, then 64-bit ones
            with self.subTest(size=size):
                self.pack_large(size)
                shutil.rmtree(self.work)
                os.makedirs(self.work)

    def pack_large(self, size):
        big = os.path.join(self.src, "long.mp4")
        with open(big, "wb") as f:
            f.truncate(size)
        result = self.pack(big)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with zipfile.ZipFile(os.path.join(self.work, "TavroUpdate.zip")) as bundle:
            package = bundle.read("dqk1800s2.0aupdate1.0.0.zip")
            descriptor = bundle.read("dqk1800s2.0a.config")
        m = DESCRIPTOR.fullmatch(descriptor)
        self.assertIsNotNone(m, descriptor)
        self.assertEqual(int(m["size"]), len(package))
        path = os.path.join(self.tmp, "package.zip")
        with open(path, "wb") as f:
            f.write(package)
        with zipfile.ZipFile(path) as z:
            self.assertEqual(z.getinfo("TavroVideo0.mp4").file_size, size)
            manifest = z.read("Package.xml", pwd=PASSWORD)
        self.assertIn(b' Size="%d" />' % size, manifest)
        for cmd in (["unzip", "-tq", "-P", PASSWORD.decode(), path], ["7z", "t", "-p" + PASSWORD.decode(), path]):
            result = subprocess.run(cmd, capture_output=True)
            self.assertEqual(result.returncode, 0, f"{cmd[0]}: {result.stdout[-400:]!r}")


if __name__ == "__main__":
    REELCRATE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
