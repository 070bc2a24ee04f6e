#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Whole-run benchmark: times listing, saving one entry near the end and
saving every entry of large archives, each beside the same archive with every
entry stored (the I/O floor), and reports the peak memory of each run.

Usage: bench/archive_bench.py [build dir] [repetitions]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
ploxen = os.path.join(build, "ploxen")
maker = os.path.join(build, "bench", "make_bench_archive")
work = tempfile.mkdtemp(prefix="ploxen-bench-")


def make(kind, form):
    folder = os.path.join(work, f"{kind}-{form}")
    os.makedirs(folder)
    count, largest, unpacked, volume = map(int, subprocess.check_output([maker, folder, kind, form]).split())
    return folder, count, largest, unpacked, volume


def run_once(folder, args):
    """Runs ploxen in an empty output folder; returns (seconds, peak RSS bytes).

    The peak comes from /usr/bin/time, a small process that starts ploxen: a
    process started from Python would count Python's own pages."""
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    rel = os.path.relpath(folder, out)
    volume = "resource.000" if "gen1" in folder else "reszeb.000"
    command = [ploxen] + args[:-1] + [f"/n{rel}/{volume}", f"{rel}/resource.map"] + args[-1:]
    report = os.path.join(work, "time.txt")
    start = time.perf_counter()
    status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd=out,
                             stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"ploxen failed: {command}")
    with open(report) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def best(folder, args):
    runs = [run_once(folder, args) for _ in range(repetitions)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


if not os.path.exists("/usr/bin/time"):
    sys.exit("needs /usr/bin/time (Debian package time)")
print(f"{'archive':<11} {'run':<9} {'packed s':>9} {'stored s':>9} {'ratio':>6} {'peak MiB':>9} {'bound MiB':>9}")
for kind, switches in (("gen1", []), ("gen32-lzs", []), ("gen32-dcl", ["/p1"])):
    packed, count, largest, unpacked, volume = make(kind, "packed")
    stored, *_ = make(kind, "stored")
    bound = largest + (8 << 20)
    print(f"# {kind}: {count} entries, {unpacked / 2**20:.0f} MiB unpacked, volume {volume / 2**20:.0f} MiB")
    for name, index in (("list", "0"), ("one", str(count - 3)), ("all", "-1")):
        args = switches + [index]
        packed_time, packed_peak = best(packed, args)
        stored_time, _ = best(stored, args)
        print(f"{kind:<11} {name:<9} {packed_time:9.4f} {stored_time:9.4f} {packed_time / stored_time:6.2f} "
              f"{packed_peak / 2**20:9.1f} {bound / 2**20:9.1f}")
shutil.rmtree(work)
