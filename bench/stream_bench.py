#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Stream benchmark, whole process:
  - `ploxen-stream explode` of a 4 MiB DCL stream beside `ploxen` saving the
    same stream from an archive (medians of alternated runs);
  - a 1 GiB stream from a pipe to a pipe: peak resident memory and speed.

Usage: bench/stream_bench.py [build dir] [runs] [pipe bytes]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
pipe_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else 1 << 30
stream = os.path.join(build, "ploxen-stream")
ploxen = os.path.join(build, "ploxen")
maker = os.path.join(build, "bench", "make_bench_stream")
if not os.path.exists("/usr/bin/time"):
    sys.exit("needs /usr/bin/time (Debian package time)")
work = tempfile.mkdtemp(prefix="ploxen-stream-bench-")
try:
    subprocess.check_call([maker, "archive", work])
    out = os.path.join(work, "out")
    os.makedirs(out)

    def timed(command, cwd):
        start = time.perf_counter()
        subprocess.check_call(command, cwd=cwd, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    stream_times, archive_times = [], []
    for _ in range(runs):
        stream_times.append(timed([stream, "explode", "-f", "-o", "text.bin", "../text.imp"], out))
        archive_times.append(timed([ploxen, "/n../reszeb.000", "/p1", "../resource.map", "1"], out))
    with open(os.path.join(out, "text.bin"), "rb") as a, open(os.path.join(out, "1.scr"), "rb") as b:
        if a.read() != b.read():
            sys.exit("the two programs saved different bytes")
    s, a = statistics.median(stream_times), statistics.median(archive_times)
    print(f"4 MiB DCL stream, median of {runs}: ploxen-stream explode {s * 1000:.1f} ms, "
          f"ploxen from an archive {a * 1000:.1f} ms, ratio {s / a:.2f}")

    report = os.path.join(work, "time.txt")
    command = (f"'{maker}' repeat {pipe_bytes} | /usr/bin/time -f %M -o '{report}' '{stream}' explode | wc -c")
    start = time.perf_counter()
    produced = int(subprocess.check_output(["/bin/sh", "-c", command]).split()[0])
    elapsed = time.perf_counter() - start
    with open(report) as f:
        peak = int(f.read().split()[-1]) * 1024
    if produced != pipe_bytes:
        sys.exit(f"the pipe gave {produced} bytes, not {pipe_bytes}")
    print(f"{pipe_bytes / 2**20:.0f} MiB through pipes: peak resident {peak / 2**20:.1f} MiB, "
          f"{elapsed:.1f} s for the whole pipeline ({pipe_bytes / elapsed / 1e6:.0f} MB/s, generator included)")
finally:
    shutil.rmtree(work, ignore_errors=True)
