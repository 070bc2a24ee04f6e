#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Judging an archive's settings against reading every entry: the cost of
opening an archive with nothing given, on the benchmark archives (3617
entries of generation 1, 3000 of generation 32 with LZS), through the
Python package installed in the environment that runs this script.

Usage: bench/judge_bench.py [build dir] [repetitions]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import ploxen
from ploxen import _ploxen

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
work = tempfile.mkdtemp(prefix="ploxen-judge-")
try:
    for kind in ("gen1", "gen32-lzs"):
        folder = os.path.join(work, kind)
        os.mkdir(folder)
        subprocess.run([os.path.join(build, "bench", "make_bench_archive"), folder, kind, "packed"], check=True,
                       stdout=subprocess.DEVNULL)
        names = sorted(os.listdir(folder))
        map_path = os.path.join(folder, "resource.map")
        volume = os.path.join(folder, next(n for n in names if n != "resource.map"))
        judging, reading = [], []
        for _ in range(repetitions):  # alternated, so that both see the same machine
            start = time.perf_counter()
            verdict = _ploxen.judge(map_path, None, [volume], 0, 0, 0)[5]
            judging.append(time.perf_counter() - start)
            archive = ploxen.Archive(map_path, volume)
            start = time.perf_counter()
            for entry in archive:
                archive.read(entry)
            reading.append(time.perf_counter() - start)
        print(f"{kind}: {len(archive)} entries, {os.path.getsize(volume) >> 20} MiB volume: judging "
              f"{statistics.median(judging) * 1000:.1f} ms, reading every entry "
              f"{statistics.median(reading) * 1000:.1f} ms (medians of {repetitions}); verdict {verdict}")
finally:
    shutil.rmtree(work)
