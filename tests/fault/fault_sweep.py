#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails every file call of a small pack, one run per call, and checks each outcome.

    fault_sweep.py REELCRATE SHIM [--kinds open,write,...] [--jobs N]

A run of the pack with the shim preloaded counts the calls of each kind made on the
test's folder; then, for every kind and every N up to its count, the pack runs again
with the Nth call of that kind failing. Each run must end one of two ways:
  - failed: exit 1, no success message, the last message "生成媒体包失败!", the system's
    reason for the fault told, the earlier bundle byte-identical and nothing else in
    the working folder;
  - built: exit 0, the path on standard output, and a bundle that unzip, 7z and
    Python's zipfile read whole (the packages inside too, with their password).
"""
import argparse
import concurrent.futures
import errno
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

PASSWORD = "qovmt"
EARLIER = b"an earlier bundle"
REASONS = {"open": "Permission denied", "read": "Input/output error", "write": "No space left on device",
           "close": "Input/output error", "lseek": "Input/output error", "rename": "Permission denied",
           "fsync": "Input/output error", "unlink": "Permission denied", "mkdir": "Permission denied",
           "fopen": "Permission denied", "fclose": "No space left on device", "flock": None}


class Sweep:
    def __init__(self, reelcrate, shim, root):
        self.reelcrate, self.shim, self.root = reelcrate, shim, root
        self.src = os.path.join(root, "src")
        os.makedirs(self.src)
        rnd = random.Random(11)
        self.media = []
        for name, size in (("clip.mp4", 60_000), ("still.bmp", 20_000), ("logo.png", 3_000)):
            path = os.path.join(self.src, name)
            with open(path, "wb") as f:
                f.write(rnd.randbytes(size) if name != "still.bmp" else b"BM" + bytes(size))
            self.media.append(path)

    def run(self, tag, kind=None, at=None, errno_=None, thread=None):
        work = os.path.join(self.root, f"work-{tag}")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        with open(os.path.join(work, "TavroUpdate.zip"), "wb") as f:
            f.write(EARLIER)
        with open(os.path.join(work, "notes.txt"), "wb") as f:
            f.write(b"the operator's own file")
        env = dict(os.environ, LD_PRELOAD=self.shim, RC_FAULT_ROOT=self.root)
        counts = os.path.join(self.root, f"counts-{tag}")
        log = os.path.join(self.root, f"log-{tag}")
        env["RC_FAULT_COUNTS"] = counts
        env["RC_FAULT_LOG"] = log
        if kind:
            env["RC_FAULT_KIND"], env["RC_FAULT_AT"] = kind, str(at)
        if errno_:
            env["RC_FAULT_ERRNO"] = str(errno_)
        if thread:
            env["RC_FAULT_THREAD"] = thread
        result = subprocess.run([self.reelcrate, "pack", "--quiet", "--workdir", work, *self.media],
                                capture_output=True, env=env, timeout=120)
        fired = None
        if os.path.exists(log):
            with open(log) as f:
                fired = f.read().strip()
            os.remove(log)
        with open(counts) as f:
            numbers = {k: int(n) for k, n in (line.split() for line in f)}
        os.remove(counts)
        return work, result, fired, numbers

    def check(self, work, result, kind, fired):
        """Problems with one run (an empty list when it ended soundly)."""
        problems = []
        out, err = result.stdout.decode(), result.stderr.decode()
        lines = err.splitlines()
        listing = sorted(os.listdir(work))
        bundle = os.path.join(work, "TavroUpdate.zip")
        warned = [l for l in lines if l.startswith("警告：")]
        if result.returncode == 0:
            if out != bundle + "\n":
                problems.append(f"built, but standard output holds {out!r}")
            if "生成媒体包成功!" not in lines:
                problems.append("built without the success message")
            problems += self.bundle_problems(bundle)
        elif result.returncode == 1:
            if out:
                problems.append(f"failed, but standard output holds {out!r}")
            if "生成媒体包成功!" in err:
                problems.append("failed, yet success was told")
            if not lines or lines[-1] != "生成媒体包失败!":
                problems.append("failed without the summary at the end")
            reason = REASONS.get(kind)
            if fired and reason and reason not in err:
                problems.append(f"the reason ({reason}) is not told")
            with open(bundle, "rb") as f:
                if f.read() != EARLIER:
                    problems.append("the earlier bundle changed")
        else:
            problems.append(f"exit status {result.returncode}")
        left = [n for n in listing if n not in ("TavroUpdate.zip", "notes.txt")]
        # A job folder the system would not let go is told with its path.
        for name in left:
            path = os.path.join(work, name)
            if not any(path in w for w in warned):
                problems.append(f"{name} left behind without a word")
        if "notes.txt" not in listing:
            problems.append("the operator's file is gone")
        if problems:
            problems.append("stderr: " + err.strip().replace("\n", " | "))
        return problems

    def bundle_problems(self, bundle):
        problems = []
        for cmd in (["unzip", "-tqq", bundle], ["7z", "t", bundle]):
            if subprocess.run(cmd, capture_output=True).returncode != 0:
                problems.append(f"{cmd[0]} rejects the bundle")
        try:
            with zipfile.ZipFile(bundle) as z:
                if z.testzip() is not None or len(z.namelist()) != 6:
                    problems.append("Python rejects the bundle")
                for name in z.namelist():
                    if name.endswith(".zip"):
                        with zipfile.ZipFile(io.BytesIO(z.read(name))) as p:
                            for info in p.infolist():
                                p.read(info, pwd=PASSWORD.encode())
        except Exception as e:  # any reader's complaint is the finding
            problems.append(f"Python: {e}")
        return problems


def lock_problems(sweep):
    """The working folder's lock: never skipped in silence."""
    bad = []
    # A lock that fails for a reason of its own refuses the build, with the reason.
    work, result, fired, _ = sweep.run("flock-eio", "flock", 1, errno.EIO)
    err = result.stderr.decode()
    if result.returncode != 1 or "无法锁定工作目录" not in err or "Input/output error" not in err:
        bad.append(f"flock EIO ({fired}): exit {result.returncode}, not refused with its reason: {err.strip()!r}")
    bad += [f"flock EIO: {p}" for p in sweep.check(work, result, "flock", fired)]
    # A file system without locks: built, with a warning that says so.
    work, result, fired, _ = sweep.run("flock-enolck", "flock", 1, errno.ENOLCK)
    err = result.stderr.decode()
    if result.returncode != 0 or not any(l.startswith("警告：") and "不支持文件锁" in l for l in err.splitlines()):
        bad.append(f"flock ENOLCK ({fired}): exit {result.returncode}, no warning: {err.strip()!r}")
    bad += [f"flock ENOLCK: {p}" for p in sweep.check(work, result, "flock", fired)]
    return bad


def digest_problems(sweep):
    """A package that cannot be read for its descriptor's digest fails the build."""
    bad = []
    # The packages are digested on a thread of their own while they are copied into the
    # bundle; its first open is of the first model's package.
    work, result, fired, _ = sweep.run("digest-open", "open", 1, thread="rc-pkg-digest")
    lines = result.stderr.decode().splitlines()
    path = fired.split(" ", 2)[2] if fired and fired.count(" ") >= 2 else ""
    package = re.fullmatch(r".*/\.reelcrate-job-[^/]+/[^/]+update[0-9.]+\.zip", path)
    if not package or result.returncode != 1 or f"Read {path} fail: Permission denied" not in lines:
        bad.append(f"package digest open ({fired}): exit {result.returncode}, not failed with the package's read: "
                   f"{lines!r}")
    bad += [f"package digest open: {p}" for p in sweep.check(work, result, "open", fired)]
    return bad


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("reelcrate")
    parser.add_argument("shim")
    parser.add_argument("--kinds", default=",".join(REASONS))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    # In memory when there is such a folder: a thousand small packs, each synced to disk.
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    root = tempfile.mkdtemp(prefix="reelcrate-fault-", dir=shm)
    try:
        sweep = Sweep(os.path.abspath(args.reelcrate), os.path.abspath(args.shim), root)
        work, result, _, counts = sweep.run("count")
        problems = sweep.check(work, result, None, None)
        if result.returncode != 0 or problems:
            print("the pack without faults fails:", problems)
            return 1
        kinds = [k for k in args.kinds.split(",") if counts.get(k)]
        points = [(k, n) for k in kinds for n in range(1, counts[k] + 1)]
        print("calls of a small pack: " + ", ".join(f"{k} {counts[k]}" for k in kinds))
        if not points:
            print("the shim counted no calls: nothing would be injected")
            return 1

        def one(point):
            kind, n = point
            work, result, fired, _ = sweep.run(f"{kind}-{n}", kind, n)
            found = sweep.check(work, result, kind, fired)
            shutil.rmtree(work, ignore_errors=True)
            return point, result.returncode, fired, found

        failed = built = 0
        bad = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for (kind, n), code, fired, found in pool.map(one, points):
                failed += code == 1
                built += code == 0
                if not fired:
                    found = ["the fault was never injected"] + found
                if found:
                    bad.append(f"{kind} #{n} ({fired or 'not reached'}): " + "; ".join(found))
        bad += lock_problems(sweep)
        bad += digest_problems(sweep)
        for line in bad:
            print(line)
        print(f"{len(points)} failure points: {failed} builds failed soundly, {built} built whole "
              f"despite the fault, {len(bad)} wrong")
        print(f"{len(points) - len(bad)} passed, {len(bad)} failed")
        if failed == 0:
            print("no injected fault failed a build: the sweep tested nothing")
            return 1
        return 1 if bad else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
