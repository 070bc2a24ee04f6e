#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Whole-process packing speed: ploxen-stream implode and lzs-pack at the
default level and at -9, beside gzip -1 and gzip -9, on the same input file
in the same run (medians of alternated runs).

Usage: bench/pack_speed.py [build dir] [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
stream = os.path.join(build, "ploxen-stream")
work = tempfile.mkdtemp(prefix="ploxen-pack-speed-")


def sample(name, paths, size):
    data = b""
    for path in paths:
        if os.path.exists(path):
            with open(path, "rb") as f:
                data += f.read()
        if len(data) >= size:
            break
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data[:size])
    return path


inputs = [
    sample("executable", ["/usr/bin/cmake", "/usr/bin/bash"], 4 << 20),
    sample("text", ["/usr/share/common-licenses/" + n for n in
                    ("GPL-3", "GFDL-1.3", "Apache-2.0", "LGPL-3", "GPL-2", "MPL-2.0", "Artistic", "GPL-1")]
           * 8, 1 << 20),
]
commands = {
    "gzip -1": ["gzip", "-1", "-c"],
    "gzip -9": ["gzip", "-9", "-c"],
    "implode": [stream, "implode"],
    "implode -9": [stream, "implode", "-9"],
    "lzs-pack": [stream, "lzs-pack"],
    "lzs-pack -9": [stream, "lzs-pack", "-9"],
}
try:
    for path in inputs:
        size = os.path.getsize(path)
        times = {name: [] for name in commands}
        sizes = {}
        for _ in range(runs):
            for name, command in commands.items():
                start = time.perf_counter()
                out = subprocess.check_output(command + [path])
                times[name].append(time.perf_counter() - start)
                sizes[name] = len(out)
        print(f"{os.path.basename(path)}, {size} bytes:")
        for name in commands:
            t = statistics.median(times[name])
            print(f"  {name:<12} {t * 1000:7.1f} ms {size / t / 1e6:7.1f} MB/s  ratio {sizes[name] / size:.4f}")
finally:
    shutil.rmtree(work, ignore_errors=True)
