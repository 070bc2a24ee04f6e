# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
import os
import threading
import time

import pytest

import ploxen
from conftest import SAMPLES, binary_bytes, text_bytes


def test_one_archive_and_streams_from_four_threads():
    archive = ploxen.Archive(os.path.join(SAMPLES, "gen1", "resource.map"))
    streams = [ploxen.implode(text_bytes(200000, seed)) for seed in range(4)] + \
              [ploxen.lzs_pack(binary_bytes(200000, seed)) for seed in range(4)]
    expected_entries = [archive.read(e) for e in archive]
    expected_streams = [ploxen.explode(s) for s in streams[:4]] + [ploxen.lzs_unpack(s) for s in streams[4:]]
    results = {}

    def work(t):
        got = []
        for rounds in range(5):
            got.append([archive.read(e) for e in archive])
            got.append([ploxen.explode(s) for s in streams[:4]] + [ploxen.lzs_unpack(s) for s in streams[4:]])
        results[t] = got

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 4
    for got in results.values():
        assert got[0::2] == [expected_entries] * 5
        assert got[1::2] == [expected_streams] * 5


def stored_archive(size):
    """A generation-32 archive from bytes: one stored entry of `size` bytes."""
    map_bytes = bytes([0x02, 0x06, 0x00, 0xFF, 0x0C, 0x00, 0x01, 0x00, 0, 0, 0, 0])
    header = bytes(3) + size.to_bytes(4, "little") + size.to_bytes(4, "little") + bytes(2)
    return map_bytes, header + bytes(range(256)) * (size // 256)


def test_closing_an_archive_while_threads_read_it():
    # Readers work with the interpreter lock released; close() while they
    # do must leave them their archive, and later reads must be refused.
    map_bytes, volume = stored_archive(32 << 20)
    expected = volume[13:]
    for round in range(6):
        # The archive holds the only reference to its volume's copy: freed
        # under a read, its pages would go back to the system.
        archive = ploxen.Archive(map_bytes, bytearray(volume))
        outcomes = []

        def read():
            while True:
                try:
                    data = archive.read(0)
                except ValueError:
                    outcomes.append("closed")
                    return
                outcomes.append(data == expected)

        readers = [threading.Thread(target=read) for _ in range(3)]
        for reader in readers:
            reader.start()
        time.sleep(0.005 * round)
        archive.close()
        assert archive.closed
        for reader in readers:
            reader.join()
        assert outcomes.count("closed") == 3
        assert all(outcome is True for outcome in outcomes if outcome != "closed")
        with pytest.raises(ValueError):
            archive.read(0)


def test_one_unpacker_or_packer_from_two_threads():
    # Each call runs the native coder with the interpreter lock released;
    # the object's lock keeps two calls (or a call and a new __init__) from
    # running it at once.
    data = text_bytes(1 << 20)
    packed = ploxen.implode(data)
    unpacker = ploxen.Unpacker()
    packer = ploxen.Packer(level=9)
    faults = []

    def unpack():
        for _ in range(20):
            try:
                out = unpacker._inner.step(packed, 1 << 20, False)
                assert isinstance(out[2], bytes)
            except Exception as error:  # noqa: BLE001 - gathered for the assertion below
                faults.append(error)

    def restart():
        for _ in range(200):
            unpacker._inner.__init__(2)

    def pack():
        for _ in range(4):
            try:
                packer.compress(data)
            except Exception as error:  # noqa: BLE001
                faults.append(error)

    threads = [threading.Thread(target=t) for t in (unpack, unpack, restart, pack, pack)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert faults == []
    # Both objects still work: the packer took all eight pieces, the
    # unpacker starts a stream afresh.
    assert packer._inner.totals()[0] == 8 * len(data)
    unpacker._inner.__init__(2)
    status, taken, out, finished = unpacker._inner.step(packed, 2 << 20, True)
    assert (status, out, finished) == (0, data, True)
