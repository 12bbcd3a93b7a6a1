#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every marked text has an English translation that keeps its placeholders.

Runs lupdate over the sources, as the build's update_translations target does, into a
copy of the English .ts and fails for each text there without a finished translation,
and for each translation whose placeholders (%1, %s, ...), accelerator or line breaks
differ from its source text's.
    translations_test.py LUPDATE SOURCE_DIR TS_FILE [LUPDATE_OPTION]...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:\d+|[sd]|L\d+)")


def shape(text):
    """What a translation must keep of its source."""
    return (sorted(PLACEHOLDER.findall(text)), "&" in text.replace("&&", ""),
            text.count("\n"), text.startswith("\n"), text.endswith("\n"))


def main():
    lupdate, source_dir, ts_file, *options = sys.argv[1:]
    faults = []
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, os.path.basename(ts_file))
        shutil.copyfile(ts_file, copy)
        sources = []
        for root, _, files in os.walk(source_dir):
            sources += [os.path.join(root, f) for f in files if f.endswith((".cpp", ".h"))]
        result = subprocess.run([lupdate, *options, *sorted(sources), "-ts", copy],
                                capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"lupdate failed: {result.stdout}{result.stderr}")
        messages = 0
        for message in ET.parse(copy).getroot().iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "unfinished"
            if kind in ("vanished", "obsolete"):
                continue
            messages += 1
            text = translation.text or "" if translation is not None else ""
            if kind == "unfinished" or not text:
                faults.append(f"no English for {source!r}")
            elif shape(text) != shape(source):
                faults.append(f"{source!r} -> {text!r}: placeholders, accelerator or line breaks differ")
    if messages == 0:
        faults.append("no marked texts found")
    for fault in faults:
        print(f"{ts_file}: {fault}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
