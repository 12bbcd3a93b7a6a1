#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end checks of `reelcrate verify`: bundles from `reelcrate pack` and from an
independent writer (independent_bundle.py) pass; planted faults fail with a line naming them.

    verify_test.py REELCRATE [unittest arguments, e.g. a suite name]
"""
import io
import os
import pty
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import independent_bundle as ib  # noqa: E402

REELCRATE = None


def run(*args, cwd=None):
    return subprocess.run([REELCRATE, *args], cwd=cwd, capture_output=True, timeout=240)


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="reelcrate-verify-")
        self.rnd = random.Random(11)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def media(self, name, size):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(self.rnd.randbytes(size))
        return path

    def assert_good(self, bundle, cwd=None):
        result = run("verify", bundle, cwd=cwd) if bundle else run("verify", cwd=cwd)
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 0, out + result.stderr.decode())
        self.assertRegex(out.splitlines()[-1], r": good \(3 packages of \d+ media files?, every check passed\)$")
        return out


class OurBundles(Case):
    """What `reelcrate pack` builds passes."""

    def pack(self, *files):
        work = self.path("work")
        result = run("pack", "--quiet", "--workdir", work, *files)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return work

    def test_both_lists(self):
        work = self.pack(self.media("a.mp4", 4000), self.media("b.avi", 100), self.media("c.png", 3000),
                         self.media("d.jpg", 10))
        out = self.assert_good(os.path.join(work, "TavroUpdate.zip"))
        self.assertIn(": good (3 packages of 4 media files", out)

    def test_one_list(self):
        for files in ([self.media("v.wmv", 2000)], [self.media("p.gif", 900), self.media("q.bmp", 1)]):
            with self.subTest(files=files):
                work = self.pack(*files)
                self.assert_good(os.path.join(work, "TavroUpdate.zip"))

    def test_empty_media_file_and_the_default_bundle_name(self):
        work = self.pack(self.media("empty.mp4", 0), self.media("e.png", 0))
        self.assert_good(None, cwd=work)


def flip(offset_in_entry, entry):
    def edit(model, data, placements):
        if model != "dqk1800s2.0b":
            return data
        at = placements[entry][0] + offset_in_entry
        return data[:at] + bytes([data[at] ^ 0x40]) + data[at + 1:]
    return edit


def text_edit(model_wanted, old, new):
    def edit(model, text):
        if model != model_wanted:
            return text
        assert old in text, old
        return text.replace(old, new, 1)
    return edit


class Independent(Case):
    """A bundle from a writer that shares no code with reelcrate."""

    def setUp(self):
        super().setUp()
        self.videos = [("TavroVideo0.mp4", self.rnd.randbytes(3000)), ("TavroVideo1.flv", b"frame " * 500)]
        self.pictures = [("TavroPicture0.jpg", self.rnd.randbytes(1200))]

    def build(self, **plant):
        path = self.path("TavroUpdate.zip")
        ib.build(path, self.videos, self.pictures, **plant)
        return path

    def test_passes_and_other_tools_read_it(self):
        path = self.build()
        self.assert_good(path)
        # The writer is sound by the word of tools we did not write.
        with zipfile.ZipFile(path) as bundle:
            self.assertIsNone(bundle.testzip())
            package = bundle.read("dqk1800s2.0aupdate1.0.0.zip")
        with zipfile.ZipFile(io.BytesIO(package)) as z:
            self.assertEqual(z.read("TavroVideo0.mp4", pwd=ib.PASSWORD), self.videos[0][1])
        with open(self.path("package.zip"), "wb") as f:
            f.write(package)
        result = subprocess.run(["unzip", "-t", "-P", ib.PASSWORD.decode(), self.path("package.zip")],
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_one_list_each(self):
        for videos, pictures in ((self.videos, []), ([], self.pictures)):
            with self.subTest(videos=len(videos)):
                path = self.path("TavroUpdate.zip")
                ib.build(path, videos, pictures)
                self.assert_good(path)

    def test_planted_faults_fail_with_a_line_naming_them(self):
        md5_v1 = ib.md5u(self.videos[1][1]).encode()
        md5_p0 = ib.md5u(self.pictures[0][1]).encode()
        wrong = b"0" * 32
        cases = [
            ("manifest MD5", dict(edit_manifest=text_edit("dqk1800s2.0a", b'MD5="' + md5_v1, b'MD5="' + wrong)),
             'dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Package.xml: record "TavroVideo1.flv" MD5: expected "'),
            ("policy MD5", dict(edit_entries=lambda m, e: m == "dqk2600qsx3.0" and e[1].__setitem__(
                1, e[1][1].replace(md5_p0, wrong))),
             'dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/picture_policy.config: file "TavroPicture0.jpg" md5: '
             'expected "'),
            ("descriptor MD5", dict(edit_descriptor=text_edit("dqk1800s2.0b", b"\nMD5=", b"\nMD5=F")),
             "dqk1800s2.0b: dqk1800s2.0b.config: MD5: expected"),
            ("descriptor Size", dict(edit_descriptor=text_edit("dqk1800s2.0a", b"\nSize=", b"\nSize=9")),
             "dqk1800s2.0a: dqk1800s2.0a.config: Size: expected"),
            ("seal under another key", dict(seal_key=b"0123456789abcdef"),
             "dqk2600qsx3.0: dqk2600qsx3.0.config: PassWord: expected the package password sealed under the "
             "packaging key, found a seal that opens to"),
            ("package under another password", dict(password=lambda m: b"qovmT" if m == "dqk2600qsx3.0" else ib.PASSWORD),
             "dqk2600qsx3.0: dqk2600qsx3.0update1.0.0.zip/media_policy.config: password: expected opens with the "
             "package password"),
            ("missing descriptor", dict(edit_bundle=lambda b: b.pop(3)),
             "dqk1800s2.0b: dqk1800s2.0b.config: entry: expected present in the bundle, found missing"),
            ("flipped cipher byte", dict(edit_package_bytes=flip(40, "TavroVideo0.mp4")),
             "dqk1800s2.0b: dqk1800s2.0bupdate1.0.0.zip/TavroVideo0.mp4: "),
            ("entry the manifest does not list",
             dict(edit_package=lambda m, e: m == "dqk1800s2.0a" and e.insert(len(e) - 1, ["readme.txt", b"hi", True])),
             'dqk1800s2.0a: dqk1800s2.0aupdate1.0.0.zip/Package.xml: record of "readme.txt": expected present, '
             "found missing"),
            ("truncated bundle", dict(damage=lambda d: d[:len(d) * 2 // 3]),
             "bundle: TavroUpdate.zip: zip structure: expected a zip archive"),
        ]
        for name, plant, line in cases:
            with self.subTest(fault=name):
                path = self.build(**plant)
                result = run("verify", "--quiet", path)
                out = result.stdout.decode()
                self.assertEqual(result.returncode, 1, out + result.stderr.decode())
                self.assertIn(line, out)
                lines = out.splitlines()
                self.assertRegex(lines[-1], r"TavroUpdate\.zip: \d+ faults?$")
                # Quiet: the fault lines and the summary, nothing else.
                self.assertTrue(all(": expected " in l for l in lines[:-1]), out)


class CommandLine(Case):
    def test_usage_errors_and_unreadable_files_exit_2(self):
        bundle = self.path("TavroUpdate.zip")
        ib.build(bundle, [("TavroVideo0.mp4", b"x" * 10)], [])
        for args, needle in [(["verify", "--bogus", bundle], "--bogus"),
                             (["verify", bundle, bundle], "one bundle"),
                             (["verify", self.path("missing.zip")], "missing.zip: cannot be read"),
                             (["verify", self.tmp], "cannot be read")]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(needle, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
        result = run("verify", "--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("reelcrate verify", result.stdout.decode())

    def test_not_a_zip_is_a_fault_and_nothing_is_written(self):
        path = self.path("TavroUpdate.zip")
        with open(path, "wb") as f:
            f.write(b"PK\x03\x04" + b"\x00" * 100)
        before = os.stat(path)
        result = run("verify", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("zip structure", result.stdout.decode())
        after = os.stat(path)
        self.assertEqual((before.st_mtime_ns, before.st_size), (after.st_mtime_ns, after.st_size))
        self.assertEqual(sorted(os.listdir(self.tmp)), ["TavroUpdate.zip"])

    def test_progress_bar_only_on_a_terminal(self):
        bundle = self.path("TavroUpdate.zip")
        ib.build(bundle, [("TavroVideo0.mp4", self.rnd.randbytes(5000))], [])

        def stderr_on_a_terminal(*extra):
            master, slave = pty.openpty()
            proc = subprocess.Popen([REELCRATE, "verify", *extra, bundle], stdout=subprocess.PIPE, stderr=slave)
            os.close(slave)
            seen = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
            os.close(master)
            out = proc.stdout.read()
            self.assertEqual(proc.wait(timeout=60), 0)
            proc.stdout.close()
            return seen.decode(), out.decode()

        bar, out = stderr_on_a_terminal()
        self.assertIn("100%", bar)
        self.assertNotIn("%", out)
        bar, _ = stderr_on_a_terminal("--quiet")
        self.assertEqual(bar, "")


class Large(Case):
    """An entry of 4 GiB and more (sparse): the package's zip64 records as our writer makes them."""

    def test_media_over_4_gib(self):
        big = self.path("long.mp4")
        with open(big, "wb") as f:
            f.truncate((1 << 32) + 7)
        work = self.path("work")
        result = run("pack", "--quiet", "--workdir", work, big, self.media("p.png", 100))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        result = subprocess.run([REELCRATE, "verify", os.path.join(work, "TavroUpdate.zip")], capture_output=True,
                                timeout=3000)
        self.assertEqual(result.returncode, 0, result.stdout.decode())


if __name__ == "__main__":
    REELCRATE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
