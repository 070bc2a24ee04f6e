#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Damaged-archive benchmark: what archives whose headers claim more than the
volume holds cost in time, peak memory and disk.

1. A 45-byte generation-32 archive whose one header claims 4 GiB of packed
   and unpacked bytes: time, peak memory, disk blocks and the saved file.
2. A generation-1 archive of 3000 entries read with the wrong /v3: every
   header is misread, the sizes come out as arbitrary 32-bit numbers. The
   disk blocks written are set beside the bytes each entry reads from the
   volume and the most its decoder can produce from them.

Usage: bench/damaged_bench.py [build dir]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
ploxen = os.path.join(build, "ploxen")
maker = os.path.join(build, "bench", "make_bench_archive")
work = tempfile.mkdtemp(prefix="ploxen-damaged-")
MiB = 2**20


def run(folder, args):
    """Runs ploxen in an empty output folder: (seconds, peak RSS bytes, out folder)."""
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    report = os.path.join(work, "time.txt")
    start = time.perf_counter()
    subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report, ploxen] + args, cwd=out,
                          stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    with open(report) as f:
        return elapsed, int(f.read().split()[-1]) * 1024, out


def allocated(path):
    return os.stat(path).st_blocks * 512


def claims_gigabytes():
    folder = os.path.join(work, "claims")
    os.makedirs(folder)
    with open(os.path.join(folder, "resource.map"), "wb") as f:
        f.write(bytes([2, 6, 0, 0xFF, 12, 0]) + struct.pack("<HI", 1, 0))
    with open(os.path.join(folder, "reszeb.000"), "wb") as f:
        f.write(bytes(3) + struct.pack("<II", 0xFFFFFFF0, 0xFFFFFFFF) + bytes(2) + bytes(20))
    seconds, peak, out = run(folder, ["/n../claims/reszeb.000", "../claims/resource.map", "-1"])
    saved = os.path.join(out, "1.scr")
    size = os.path.getsize(saved)
    with open(saved, "rb") as f:
        head = f.read(4096)
        try:
            data_after = os.lseek(f.fileno(), 4096, os.SEEK_DATA)  # ENXIO: only a hole follows
        except OSError:
            data_after = None
    zeros = head == bytes(len(head)) and data_after is None
    print("# 45-byte archive claiming 4 GiB (targets: < 0.1 s, < 16 MiB, < 64 KiB on disk)")
    print(f"time {seconds:.4f} s, peak {peak / MiB:.1f} MiB, disk {allocated(saved) / 1024:.0f} KiB, "
          f"file size {size:#x}, reads as zeros: {zeros}")


def wrong_volume_format():
    folder = os.path.join(work, "gen1-small")
    os.makedirs(folder)
    count, _, _, volume_size = map(int, subprocess.check_output([maker, folder, "gen1-small", "packed"]).split())
    with open(os.path.join(folder, "resource.map"), "rb") as f:
        map_bytes = f.read()
    with open(os.path.join(folder, "resource.000"), "rb") as f:
        volume = f.read()
    # The entries as the tool lists them: generation-1 map, 13-byte headers.
    read_total = bound_total = 0
    descriptors = []
    for i in range(0, len(map_bytes) - 2, 3):
        descriptors.append((map_bytes[i], struct.unpack_from("<H", map_bytes, i + 1)[0]))
        if map_bytes[i] == 0xFF:
            break
    for (kind, start), (_, end) in zip(descriptors, descriptors[1:]):
        for at in range(start, end - 4, 5):
            offset = int.from_bytes(map_bytes[at + 2:at + 5], "little") * 2
            header = volume[offset:offset + 13].ljust(13, b"\0")
            packed, unpacked = struct.unpack_from("<II", header, 3)
            held = max(0, len(volume) - offset - 13)
            copied = packed >= unpacked
            read = min(held, packed, unpacked if copied else packed)
            produced = read if copied else min(unpacked, 32 * read)  # an LZS length group: 15 bytes per 4 bits
            read_total += read
            bound_total += read + produced
    seconds, peak, out = run(folder, ["/v3", "/n../gen1-small/resource.000", "../gen1-small/resource.map", "-1"])
    files = [os.path.join(out, name) for name in os.listdir(out)]
    written = sum(allocated(p) for p in files)
    claimed = sum(os.path.getsize(p) for p in files)
    print(f"# generation-1 archive, {count} entries, volume {volume_size / MiB:.1f} MiB, read with /v3")
    print(f"time {seconds:.2f} s, peak {peak / MiB:.1f} MiB, files {len(files)}, sizes claimed {claimed / 2**30:.0f} GiB")
    print(f"disk written {written / MiB:.1f} MiB; bytes read from the volume {read_total / MiB:.1f} MiB, "
          f"read + most produced {bound_total / MiB:.1f} MiB; within: {written <= bound_total + 4096 * len(files)}")


if not os.path.exists("/usr/bin/time"):
    sys.exit("needs /usr/bin/time (Debian package time)")
claims_gigabytes()
wrong_volume_format()
shutil.rmtree(work)
