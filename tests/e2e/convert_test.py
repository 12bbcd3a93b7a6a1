#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of `reelcrate convert` and `reelcrate pack --convert` on media made by
ffmpeg; the results are judged by ffprobe, unzip, 7z and Python's zipfile.

    convert_test.py REELCRATE [unittest arguments, e.g. a suite name]
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

REELCRATE = None
MAKE_MEDIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media", "make-convert-media.sh")
PASSWORD = b"qovmt"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, check=True).stdout
    return json.loads(out)


def assert_plays(test, path, audio):
    """1080x1920 H.264 yuv420p (or a picture of that size), audio when the source had it."""
    facts = ffprobe(path)
    video = [s for s in facts["streams"] if s["codec_type"] == "video"]
    test.assertEqual(len(video), 1, path)
    test.assertEqual((video[0]["width"], video[0]["height"]), (1080, 1920), path)
    test.assertFalse(any(sd.get("side_data_type") == "Display Matrix" for sd in video[0].get("side_data_list", [])),
                     path)
    if path.endswith(".mp4") or facts["format"]["format_name"].startswith("mov"):
        test.assertEqual(video[0]["codec_name"], "h264", path)
        test.assertEqual(video[0]["pix_fmt"], "yuv420p", path)
        codecs = [s["codec_name"] for s in facts["streams"] if s["codec_type"] == "audio"]
        test.assertEqual(codecs, ["aac"] if audio else [], path)


class Media(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="reelcrate-convert-e2e-")
        cls.dir = os.path.join(cls.tmp, "media")
        subprocess.run([MAKE_MEDIA, cls.dir], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.tmp)
        self.env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.work, "cache"))

    def m(self, name):
        return os.path.join(self.dir, name)

    def run_cli(self, *args):
        return subprocess.run([REELCRATE, *args], capture_output=True, timeout=300, env=self.env)


class Convert(Media):
    """`reelcrate convert`: paths on standard output, sources untouched."""

    def test_outputs_play_and_sources_stay(self):
        files = ["wide_audio.mp4", "rotated.mp4", "landscape.png", "exif6.jpg", "portrait.mp4"]
        before = {f: read(self.m(f)) for f in files}
        out = os.path.join(self.work, "out")
        os.mkdir(out)
        result = self.run_cli("convert", "--quiet", "--out", out, *map(self.m, files))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        paths = result.stdout.decode().splitlines()
        self.assertEqual(len(paths), len(files))
        for path, name in zip(paths, files):
            assert_plays(self, path, audio=name == "wide_audio.mp4")
        # Already good: the source itself, nothing written for it.
        self.assertEqual(paths[-1], self.m("portrait.mp4"))
        self.assertEqual(sorted(os.listdir(out)), sorted(os.path.basename(p) for p in paths[:-1]))
        self.assertEqual(os.path.basename(paths[3]), "exif6.1080x1920.jpg")
        for f in files:
            self.assertEqual(read(self.m(f)), before[f], f)
        # Our own probe agrees.
        probe = subprocess.run([REELCRATE, "probe", *paths], capture_output=True)
        self.assertEqual(probe.returncode, 0, probe.stdout.decode())

    def test_cache_is_reused_and_cleared(self):
        first = self.run_cli("convert", "--quiet", "--fill", self.m("landscape.mp4"))
        self.assertEqual(first.returncode, 0, first.stderr.decode())
        path = first.stdout.decode().strip()
        self.assertTrue(path.startswith(os.path.join(self.work, "cache", "reelcrate", "converted") + "/"), path)
        stamp = os.stat(path).st_mtime_ns
        again = self.run_cli("convert", "--quiet", "--fill", self.m("landscape.mp4"))
        self.assertEqual(again.stdout.decode().strip(), path)
        self.assertGreaterEqual(os.stat(path).st_mtime_ns, stamp)
        cleared = self.run_cli("convert", "--clear-cache")
        self.assertEqual(cleared.returncode, 0)
        self.assertFalse(os.path.exists(path))

    def test_failures_and_usage(self):
        out = os.path.join(self.work, "out")
        os.mkdir(out)
        for bad in ["truncated.mp4", "random.mp4"]:
            result = self.run_cli("convert", "--quiet", "--out", out, self.m(bad))
            self.assertEqual(result.returncode, 1, bad)
            self.assertIn(self.m(bad), result.stderr.decode())
            self.assertEqual(result.stdout, b"")
            self.assertEqual(os.listdir(out), [])
        for args in [[], ["--quality", "99", self.m("wide.mp4")], ["--out"], ["--bogus", self.m("wide.mp4")],
                     ["--out", self.m("wide.mp4"), self.m("wide.mp4")]]:
            self.assertEqual(self.run_cli("convert", *args).returncode, 2, args)


class ConvertInterrupt(Media):
    """A signal cancels the conversion: status 128 + signal, no file left."""

    def test_sigint_leaves_nothing(self):
        clip = os.path.join(self.work, "long.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=1920x1080:r=30:d=8",
                        "-c:v", "libx264", "-preset", "ultrafast", clip], check=True)
        out = os.path.join(self.work, "out")
        os.mkdir(out)
        proc = subprocess.Popen([REELCRATE, "convert", "--quiet", "--out", out, clip], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        deadline = time.monotonic() + 60
        while not os.listdir(out) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.5)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        stdout, stderr = proc.communicate(timeout=60)
        print(f"\n  cancelled after {time.monotonic() - sent:.2f} s", file=sys.stderr)
        self.assertEqual(proc.returncode, 130, stderr.decode())
        self.assertEqual(stdout, b"")
        self.assertEqual(os.listdir(out), [])


class PackConvert(Media):
    """`reelcrate pack --convert`: the bundle's media all probe clean and the bundle checks."""

    def test_bundle_media_are_converted(self):
        work = os.path.join(self.work, "bundle")
        sources = [self.m(f) for f in ["wide_audio.mp4", "portrait.mp4", "landscape.png", "exif6.jpg", "landscape.bmp"]]
        result = self.run_cli("pack", "--quiet", "--convert", "--workdir", work, *sources)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        bundle = os.path.join(work, "TavroUpdate.zip")
        self.assertEqual(result.stdout.decode().strip(), bundle)
        self.assertNotIn("警告", result.stderr.decode())
        self.assertEqual(subprocess.run(["unzip", "-tq", bundle], capture_output=True).returncode, 0)
        self.assertEqual(subprocess.run(["7z", "t", bundle], capture_output=True).returncode, 0)
        verify = self.run_cli("verify", "--quiet", bundle)
        self.assertEqual(verify.returncode, 0, verify.stdout.decode())

        with zipfile.ZipFile(bundle) as z:
            packages = [n for n in z.namelist() if n.endswith(".zip")]
            self.assertEqual(len(packages), 3)
            package = os.path.join(self.work, "package.zip")
            with open(package, "wb") as f:
                f.write(z.read(packages[0]))
        media = os.path.join(self.work, "media-out")
        os.mkdir(media)
        with zipfile.ZipFile(package) as z:
            z.setpassword(PASSWORD)
            names = [n for n in z.namelist() if n.startswith("Tavro")]
            # The rows keep their numbers and order; a name takes its converted file's extension.
            self.assertEqual(names, ["TavroVideo0.mp4", "TavroVideo1.mp4", "TavroPicture0.png", "TavroPicture1.jpg",
                                     "TavroPicture2.png"])
            z.extractall(media, members=names)
        for name in names:
            assert_plays(self, os.path.join(media, name), audio=name == "TavroVideo0.mp4")
        # The already good clip went in as it was.
        self.assertEqual(read(os.path.join(media, "TavroVideo1.mp4")), read(sources[1]))
        probe = subprocess.run([REELCRATE, "probe", "--video", os.path.join(media, "TavroVideo0.mp4"),
                                "--video", os.path.join(media, "TavroVideo1.mp4"),
                                "--picture", os.path.join(media, "TavroPicture0.png"),
                                "--picture", os.path.join(media, "TavroPicture1.jpg"),
                                "--picture", os.path.join(media, "TavroPicture2.png")], capture_output=True)
        self.assertEqual(probe.returncode, 0, probe.stdout.decode())

    def test_a_failed_conversion_builds_nothing(self):
        work = os.path.join(self.work, "bundle")
        result = self.run_cli("pack", "--quiet", "--convert", "--workdir", work, self.m("wide.mp4"),
                              self.m("random.mp4"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(self.m("random.mp4"), result.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(work, "TavroUpdate.zip")))


if __name__ == "__main__":
    REELCRATE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
