#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""The Python package's costs that must stay linear, beside the standard
library:
  - Unpacker.decompress(b"", max_length=1 MiB) over a 256 MiB output given
    as one packed input: the time of the first and the last calls (flat
    when no call copies what still waits);
  - iterating over the 80,000 lines of a file through ploxen.open(),
    beside gzip.open() on the same text, and reading it a byte at a time,
    beside lzma.open();
  - one-shot explode() of 256 MiB with the exact size_hint: the peak
    resident memory it adds, beside the output's size.
Runs alternate where two things are compared; each figure is a median.

Usage: bench/python_files_bench.py [runs]   (with the package installed)
"""
import gzip
import io
import lzma
import random
import statistics
import subprocess
import sys
import tempfile
import time

import ploxen

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


# Bounded output, taken a MiB at a time from one large input: 256 MiB of
# bytes that do not pack, so that the input is as large as the output.
packed = ploxen.implode(b"".join(random.Random(5).randbytes(1 << 20) for _ in range(256)), level=1)
unpacker = ploxen.Unpacker()
calls = []
start = time.perf_counter()
unpacker.decompress(packed, max_length=1 << 20)
calls.append(time.perf_counter() - start)
while not unpacker.eof:
    start = time.perf_counter()
    unpacker.decompress(b"", max_length=1 << 20)
    calls.append(time.perf_counter() - start)
print(f"decompress(max_length=1 MiB), {len(packed) >> 20} MiB given at once, {len(calls)} calls: first ten "
      f"{statistics.median(calls[1:11]) * 1000:.2f} ms a call, last ten {statistics.median(calls[-10:]) * 1000:.2f} ms")
del packed

def compared(what, ours, theirs, their_name):
    """Times two calls alternated, and prints their medians."""
    ours_times, their_times = [], []
    for _ in range(runs):
        ours_times.append(timed(ours))
        their_times.append(timed(theirs))
    mine, other = statistics.median(ours_times), statistics.median(their_times)
    print(f"{what}: ploxen.open {mine * 1000:.1f} ms, {their_name} {other * 1000:.1f} ms ({mine / other:.2f}x)")


def bytewise(file):
    while file.read(1):
        pass


# Lines, and a byte at a time, beside gzip's and lzma's files on the same text.
text = b"".join(b"line %d of the text, with some words after it\n" % i for i in range(80000))
imp, gz, xz = ploxen.implode(text), gzip.compress(text), lzma.compress(text)
compared("80,000 lines", lambda: list(ploxen.open(io.BytesIO(imp))), lambda: list(gzip.open(io.BytesIO(gz))),
         "gzip.open")
compared(f"read(1) over {len(text)} bytes", lambda: bytewise(ploxen.open(io.BytesIO(imp))),
         lambda: bytewise(lzma.open(io.BytesIO(xz))), "lzma.open")

# The peak of a one-shot explode with the exact size, in a process of its
# own that holds nothing else than the packed input, read from a file.
block = bytes(range(256)) * 4096
with tempfile.NamedTemporaryFile(suffix=".imp") as packed_file:
    packed_file.write(ploxen.implode(b"".join(block[i % 256:] + block[:i % 256] for i in range(256)), level=1))
    packed_file.flush()
    script = (
        "import sys, ploxen\n"
        "def peak():  # the high-water mark of this process's memory (ru_maxrss survives exec)\n"
        "    return int(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])\n"
        "packed = open(sys.argv[1], 'rb').read()\n"
        "start = peak()\n"
        "out = ploxen.explode(packed, size_hint=256 << 20)\n"
        "print((peak() - start) >> 10, len(packed) >> 20)\n")
    grown, packed_mib = subprocess.run([sys.executable, "-c", script, packed_file.name], check=True,
                                       capture_output=True, text=True).stdout.split()
print(f"explode(size_hint=exact) of 256 MiB from {packed_mib} MiB: the peak grew by {grown} MiB "
      f"(the output is 256 MiB; the budget: input + output + 16 MiB)")
