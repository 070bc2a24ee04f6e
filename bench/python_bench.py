#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""The Python package's speed, beside the programs and the standard library:
  - one-shot ploxen.explode() of an 8 MiB DCL stream of mixed text and
    executables (the Python library's own sources and a compiler's machine
    code, in 256 KiB pieces), with and without a size hint, beside
    `ploxen-stream explode` of the same stream as a whole process;
  - ploxen.Unpacker fed 64 KiB chunks, beside the one-shot call;
  - one call on a 100-byte stream, beside zlib.decompress() on 100 bytes.
Runs alternate; each figure is the median of its runs.

Usage: bench/python_bench.py [build dir] [runs]   (with the package installed)
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import time
import zlib

import ploxen

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
stream_program = os.path.join(build, "ploxen-stream")


def mixed_data(size=8 << 20, piece=256 << 10):
    text = bytearray()
    for path in sorted(glob.glob(os.path.join(sysconfig.get_paths()["stdlib"], "*.py"))):
        with open(path, "rb") as f:
            text += f.read()
        if len(text) >= size // 2:
            break
    code = bytearray()
    for path in sorted(glob.glob("/usr/lib/gcc/*/*/cc1*")) + sorted(glob.glob("/usr/bin/*")):
        if os.path.isfile(path) and os.access(path, os.X_OK):
            with open(path, "rb") as f:
                code += f.read(size)
        if len(code) >= size // 2:
            break
    out = bytearray()
    for start in range(0, size // 2, piece):
        out += text[start:start + piece] + code[start:start + piece]
    return bytes(out[:size])


def median_time(call, repeat=1):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        for _ in range(repeat):
            call()
        times.append((time.perf_counter() - start) / repeat)
    return statistics.median(times)


work = tempfile.mkdtemp(prefix="ploxen-python-bench-")
try:
    data = mixed_data()
    packed = ploxen.implode(data)
    source = os.path.join(work, "mixed.imp")
    with open(source, "wb") as f:
        f.write(packed)
    print(f"stream: {len(data) / 2**20:.1f} MiB of text and machine code, packed to {len(packed) / 2**20:.2f} MiB")

    def process():
        subprocess.check_call([stream_program, "explode", "-f", "-o", os.path.join(work, "out.bin"), source])

    def incremental():
        unpacker = ploxen.Unpacker("dcl")
        pieces = [unpacker.decompress(packed[i:i + 65536]) for i in range(0, len(packed), 65536)]
        return b"".join(pieces)

    assert ploxen.explode(packed) == data and incremental() == data
    process_times, oneshot_times, hinted_times, incremental_times = [], [], [], []
    for _ in range(runs):
        for times, call in ((process_times, process), (oneshot_times, lambda: ploxen.explode(packed)),
                            (hinted_times, lambda: ploxen.explode(packed, len(data))),
                            (incremental_times, incremental)):
            start = time.perf_counter()
            call()
            times.append(time.perf_counter() - start)
    p, o, h, i = (statistics.median(t) for t in (process_times, oneshot_times, hinted_times, incremental_times))
    print(f"ploxen-stream explode (whole process) {p * 1000:.1f} ms; ploxen.explode {o * 1000:.1f} ms "
          f"({o / p:.2f}x), with a size hint {h * 1000:.1f} ms ({h / p:.2f}x)")
    print(f"Unpacker, 64 KiB chunks {i * 1000:.1f} ms: {o / i:.2f}x the one-shot speed")

    small = ploxen.implode(bytes(range(100)))
    small_zlib = zlib.compress(bytes(range(100)))
    tiny = median_time(lambda: ploxen.explode(small), 20000)
    tiny_zlib = median_time(lambda: zlib.decompress(small_zlib), 20000)
    print(f"100 bytes: ploxen.explode {tiny * 1e6:.2f} us, zlib.decompress {tiny_zlib * 1e6:.2f} us")
finally:
    shutil.rmtree(work, ignore_errors=True)
