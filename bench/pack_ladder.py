#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""The packing ladder beside gzip's: each level of ploxen-stream implode
(plain and coded literals) and lzs-pack, paired with gzip at the same
level, on the same file, each a whole process. The figure is CPU time
(user + system of the child), the median of runs alternated level by
level; sizes are the output's bytes.

Usage: bench/pack_ladder.py [build dir] [runs] [input file]
  (the input: 8 MiB of executables and text from this machine by default)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
stream = os.path.join(build, "ploxen-stream")
work = tempfile.mkdtemp(prefix="ploxen-pack-ladder-")


def default_input():
    data = b""
    for path in ["/usr/bin/cmake", "/usr/share/common-licenses/GPL-3", "/usr/bin/bash",
                 "/usr/share/common-licenses/GFDL-1.3", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"]:
        if os.path.exists(path):
            with open(path, "rb") as f:
                data += f.read()[:3 << 20]
    path = os.path.join(work, "input")
    with open(path, "wb") as f:
        f.write(data[:8 << 20])
    return path


def cpu_run(command, path):
    """CPU seconds of one whole process, and the bytes it wrote."""
    with open(path, "rb") as source, open(os.path.join(work, "out"), "wb") as sink:
        child = subprocess.Popen(command, stdin=source, stdout=sink)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{command} failed")
    return usage.ru_utime + usage.ru_stime, os.path.getsize(os.path.join(work, "out"))


try:
    path = sys.argv[3] if len(sys.argv) > 3 else default_input()
    size = os.path.getsize(path)
    print(f"{os.path.basename(path)}, {size} bytes; CPU ms (median of {runs}), output bytes, time / gzip's")
    ours = {"implode": [stream, "implode"], "implode --ascii": [stream, "implode", "--ascii"],
            "lzs-pack": [stream, "lzs-pack"]}
    for level in range(1, 10):
        times = {name: [] for name in [*ours, "gzip"]}
        sizes = {}
        for _ in range(runs):
            for name, command in [*ours.items(), ("gzip", ["gzip", "-c"])]:
                t, n = cpu_run(command + [f"-{level}"], path)
                times[name].append(t)
                sizes[name] = n
        gzip_time = statistics.median(times["gzip"])
        row = [f"-{level}: gzip {gzip_time * 1000:6.0f} ms {sizes['gzip']:>9}"]
        for name in ours:
            t = statistics.median(times[name])
            row.append(f"{name} {t * 1000:6.0f} ms {sizes[name]:>9} {t / gzip_time:5.2f}x")
        print(" | ".join(row))
finally:
    shutil.rmtree(work, ignore_errors=True)
