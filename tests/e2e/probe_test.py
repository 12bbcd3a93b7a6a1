#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of `reelcrate probe` and of the warnings and --strict of `reelcrate pack`,
on real media made by ffmpeg and compared with what ffprobe reports.

    probe_test.py REELCRATE [unittest arguments, e.g. a suite name]
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

REELCRATE = None
MAKE_MEDIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media", "make-media.sh")
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
PASSWORD = b"qovmt"


def run(*args, cwd=None):
    return subprocess.run([REELCRATE, *args], cwd=cwd, capture_output=True, timeout=120)


def ffprobe_view(path):
    """Width, height as shown and the clockwise turn, from ffprobe's display matrix."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-of", "json", path],
                         capture_output=True, check=True).stdout
    stream = json.loads(out)["streams"][0]
    width, height = stream["width"], stream["height"]
    rotation = next((int(s.get("rotation", 0)) for s in stream.get("side_data_list", [])
                     if s.get("side_data_type") == "Display Matrix"), 0)
    # ffprobe gives the matrix's counter-clockwise angle.
    turn = -rotation % 360
    return (height, width, turn) if turn % 180 else (width, height, turn)


class Media(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="reelcrate-probe-e2e-")
        cls.dir = os.path.join(cls.tmp, "media")
        subprocess.run([MAKE_MEDIA, cls.dir], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def m(self, name):
        return os.path.join(self.dir, name)


class Probe(Media):
    """`reelcrate probe FILE...`: one line per file on standard output."""

    def test_sizes_agree_with_ffprobe(self):
        files = ["portrait.mp4", "landscape.mp4", "rotated.mp4", "rotated_portrait.mp4", "portrait.mkv",
                 "portrait.png", "landscape.bmp", "portrait.jpg"]
        result = run("probe", *map(self.m, files))
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), len(files), result.stdout)
        self.assertEqual(result.stderr, b"")
        for name, line in zip(files, lines):
            with self.subTest(name=name):
                width, height, turn = ffprobe_view(self.m(name))
                kind = "图片" if name.endswith((".png", ".bmp", ".jpg")) else "视频"
                self.assertTrue(line.startswith(f"{self.m(name)}: {kind} {width}×{height} "), line)
                self.assertEqual(f" 旋转 {turn}° " in line, turn != 0, line)
                portrait = (width, height) == (1080, 1920)
                self.assertEqual("警告: 不是 1080×1920 竖屏" in line, not portrait, line)
        self.assertEqual(result.returncode, 1, "landscape files are flagged")

    def test_lines_and_exit_status(self):
        m = self.m
        cases = [
            ([m("portrait.mp4")], 0, [f"{m('portrait.mp4')}: 视频 1080×1920 H.264 00:01 5 fps (mov,mp4,m4a,3gp,3g2,mj2)"]),
            ([m("portrait.png"), m("portrait.bmp")], 0,
             [f"{m('portrait.png')}: 图片 1080×1920 PNG (png_pipe)", f"{m('portrait.bmp')}: 图片 1080×1920 BMP (bmp_pipe)"]),
            ([m("random.mp4")], 1, [f"{m('random.mp4')}: 视频 (Invalid data found when processing input) 警告: 无法解码"]),
            ([m("truncated.mp4")], 1, [f"{m('truncated.mp4')}: 视频 (Invalid data found when processing input) 警告: 无法解码"]),
            ([m("gone.mp4")], 1, [f"{m('gone.mp4')}: 视频 (No such file or directory) 警告: 无法读取"]),
            # The flags name the list outright, whatever the extension says.
            (["--picture", m("portrait.mp4")], 1,
             [f"{m('portrait.mp4')}: 图片 1080×1920 H.264 00:01 5 fps (mov,mp4,m4a,3gp,3g2,mj2) 警告: 不是图片"]),
            (["--video", m("landscape.png")], 1,
             [f"{m('landscape.png')}: 视频 640×480 PNG (png_pipe) 警告: 不是视频，不是 1080×1920 竖屏"]),
            ([m("portrait.mkv"), m("random.png")], 1,
             [f"{m('portrait.mkv')}: 视频 1080×1920 H.264 00:01 5 fps (matroska,webm)",
              f"{m('random.png')}: 图片 (Invalid data found when processing input) 警告: 无法解码"]),
        ]
        for args, status, lines in cases:
            with self.subTest(args=args):
                result = run("probe", *args)
                self.assertEqual(result.stdout.decode().splitlines(), lines)
                self.assertEqual((result.returncode, result.stderr), (status, b""))

    def test_usage_errors_exit_2(self):
        for args, needle in [([], "probe needs a file"), (["--bogus", self.m("portrait.mp4")], "--bogus"),
                             ([self.m("notes.txt")], "notes.txt"), (["--video"], "--video")]:
            with self.subTest(args=args):
                result = run("probe", *args)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertIn(needle, result.stderr.decode())
        result = run("probe", "--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("reelcrate probe", result.stdout.decode())


class PackWarnings(Media):
    """`reelcrate pack` warns about flagged rows and packs them; --strict refuses them."""

    def setUp(self):
        self.work = os.path.join(self.tmp, "work")
        os.makedirs(self.work)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def package_names(self):
        with zipfile.ZipFile(os.path.join(self.work, "TavroUpdate.zip")) as bundle:
            package = bundle.read("dqk1800s2.0aupdate1.0.0.zip")
        path = os.path.join(self.work, "package.zip")
        with open(path, "wb") as f:
            f.write(package)
        try:
            with zipfile.ZipFile(path) as z:
                return [n for n in z.namelist() if n.startswith("Tavro")]
        finally:
            os.remove(path)

    def test_flagged_rows_are_warned_about_and_packed(self):
        m = self.m
        result = run("pack", "--quiet", "--workdir", self.work,
                     m("portrait.mp4"), m("landscape.mp4"), m("landscape.png"), m("random.mp4"), m("portrait.jpg"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"警告: 视频 {m('landscape.mp4')} (TavroVideo1.mp4): 不是 1080×1920 竖屏 (640×480 H.264 00:01)",
            f"警告: 视频 {m('random.mp4')} (TavroVideo2.mp4): 无法解码 (Invalid data found when processing input)",
            f"警告: 图片 {m('landscape.png')} (TavroPicture0.png): 不是 1080×1920 竖屏 (640×480 PNG)",
            "生成媒体包成功!"])
        self.assertEqual(result.stdout.decode(), os.path.join(self.work, "TavroUpdate.zip") + "\n")
        self.assertEqual(self.package_names(), ["TavroVideo0.mp4", "TavroVideo1.mp4", "TavroVideo2.mp4",
                                                "TavroPicture0.png", "TavroPicture1.jpg"])

    def test_quick_start_samples_pack_without_a_warning(self):
        # The README's first command: what ffprobe sees in samples/ is what a device plays,
        # and the pack says nothing but its outcome. A flagged file added beside them is
        # the only one warned about.
        samples = sorted(glob.glob(os.path.join(SAMPLES, "*")))
        self.assertEqual([os.path.basename(p) for p in samples], ["intro.mp4", "poster.jpg", "title card.png"])
        for path, codec in zip(samples, ["h264", "mjpeg", "png"]):
            out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height", "-of", "json", path],
                                 capture_output=True, check=True).stdout
            self.assertEqual(json.loads(out)["streams"][0], {"codec_name": codec, "width": 1080, "height": 1920})
            self.assertLess(os.path.getsize(path), 64 * 1024, path)
        result = run("pack", "--strict", "--workdir", self.work, *samples)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), os.path.join(self.work, "TavroUpdate.zip") + "\n")
        self.assertNotIn("警告", result.stderr.decode())
        self.assertEqual(self.package_names(), ["TavroVideo0.mp4", "TavroPicture0.jpg", "TavroPicture1.png"])

        result = run("pack", "--quiet", "--workdir", self.work, *samples, self.m("landscape.png"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"警告: 图片 {self.m('landscape.png')} (TavroPicture2.png): 不是 1080×1920 竖屏 (640×480 PNG)",
            "生成媒体包成功!"])

    def test_strict_fails_before_writing_anything(self):
        earlier = os.path.join(self.work, "TavroUpdate.zip")
        with open(earlier, "wb") as f:
            f.write(b"an earlier bundle")
        fresh = os.path.join(self.tmp, "not yet", "deeper")
        for work in (self.work, fresh):
            with self.subTest(work=work):
                result = run("pack", "--strict", "--workdir", work, self.m("portrait.mp4"), self.m("truncated.mp4"))
                self.assertEqual((result.returncode, result.stdout), (1, b""))
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertRegex(lines[0], r"^警告: 视频 .*truncated\.mp4 \(TavroVideo1\.mp4\): 无法解码")
                self.assertEqual(lines[1], "有 1 个媒体文件未通过检查，未生成媒体包 (--strict)")
        with open(earlier, "rb") as f:
            self.assertEqual(f.read(), b"an earlier bundle")
        self.assertEqual(os.listdir(self.work), ["TavroUpdate.zip"])
        self.assertFalse(os.path.exists(os.path.dirname(fresh)), "a refused build creates no folder")

    def test_strict_builds_when_nothing_is_flagged(self):
        result = run("pack", "--strict", "--quiet", "--workdir", self.work,
                     self.m("rotated.mp4"), "--picture", self.m("portrait.bmp"))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr.decode(), "生成媒体包成功!\n")
        self.assertEqual(self.package_names(), ["TavroVideo0.mp4", "TavroPicture0.bmp"])


if __name__ == "__main__":
    REELCRATE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
