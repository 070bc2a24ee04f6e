# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
import copy
import itertools
import os
import pickle
import sys

import pytest

import ploxen
from conftest import binary_bytes, text_bytes

DATA = {
    "empty": b"",
    "one": b"x",
    "text": text_bytes(20000),
    "binary": binary_bytes(20000),
    "zeros": bytes(70000),
}


@pytest.mark.parametrize("name", DATA)
@pytest.mark.parametrize("level", range(1, 10))
def test_round_trips_at_every_level(name, level):
    data = DATA[name]
    assert ploxen.lzs_unpack(ploxen.lzs_pack(data, level)) == data
    for literals, dictionary in itertools.product(("plain", "coded"), (1024, 2048, 4096)):
        packed = ploxen.implode(data, level=level, literals=literals, dictionary=dictionary)
        assert packed[0] == (literals == "coded") and packed[1] == {1024: 4, 2048: 5, 4096: 6}[dictionary]
        assert ploxen.explode(packed) == data


def test_any_bytes_like_object_and_a_size_hint():
    data = DATA["text"]
    packed = ploxen.implode(data)
    for form in (packed, bytearray(packed), memoryview(packed)):
        assert ploxen.explode(form) == data
        assert ploxen.explode(form, size_hint=len(data)) == data
        assert ploxen.explode(form, size_hint=1) == data  # a hint too small only costs regrowing
    import mmap
    with mmap.mmap(-1, len(packed)) as mapped:
        mapped.write(packed)
        assert ploxen.explode(mapped) == data
    # Bytes after the end marker are not part of the stream.
    assert ploxen.explode(packed + b"trailing") == data


@pytest.mark.parametrize("call,args", [
    (ploxen.implode, {"level": 0}),
    (ploxen.implode, {"level": 10}),
    (ploxen.implode, {"literals": "ascii"}),
    (ploxen.implode, {"dictionary": 3000}),
    (ploxen.lzs_pack, {"level": "6"}),
    (ploxen.explode, {"size_hint": -1}),
])
def test_wrong_options_are_refused(call, args):
    with pytest.raises(ValueError):
        call(b"data", **args)


def test_damaged_streams_keep_what_was_decoded():
    data = DATA["text"]
    packed = ploxen.implode(data)
    with pytest.raises(ploxen.Error) as cut:
        ploxen.explode(packed[: len(packed) // 2])
    assert cut.value.status == ploxen.Status.TRUNCATED_INPUT
    assert 0 < len(cut.value.produced) < len(data) and data.startswith(cut.value.produced)
    # A header that is not DCL's: a dictionary size out of range.
    with pytest.raises(ploxen.Error) as bad:
        ploxen.explode(b"\x00\x09" + packed[2:])
    assert bad.value.status == ploxen.Status.DICTIONARY_SIZE_OUT_OF_RANGE
    assert isinstance(bad.value.text, str) and bad.value.text
    # The same rule for a stream of any size.
    large = ploxen.implode(DATA["zeros"] + DATA["binary"] * 8)
    with pytest.raises(ploxen.Error) as bad_large:
        ploxen.explode(b"\x00\x09" + large[2:])
    assert bad_large.value.status == ploxen.Status.DICTIONARY_SIZE_OUT_OF_RANGE
    lzs = ploxen.lzs_pack(data)
    with pytest.raises(ploxen.Error) as lzs_cut:
        ploxen.lzs_unpack(lzs[:100])
    assert data.startswith(lzs_cut.value.produced)
    with pytest.raises(ploxen.Error):
        ploxen.lzs_unpack(b"")


CHUNKINGS = [1, 7, 100, 4096, 1 << 20]


@pytest.mark.parametrize("format", ["dcl", "lzs"])
@pytest.mark.parametrize("chunk", CHUNKINGS)
@pytest.mark.parametrize("max_length", [-1, 1, 333, 65536])
def test_incremental_unpacker_matches_the_one_shot_function(format, chunk, max_length):
    data = DATA["text"] + DATA["binary"]
    packed = ploxen.implode(data) if format == "dcl" else ploxen.lzs_pack(data)
    tail = b"NEXT FILE"
    stream = packed + tail
    unpacker = ploxen.Unpacker(format)
    out = []
    for start in range(0, len(stream), chunk):
        out.append(unpacker.decompress(stream[start:start + chunk], max_length))
        if max_length >= 0:
            assert len(out[-1]) <= max_length
        while not unpacker.eof and not unpacker.needs_input:
            out.append(unpacker.decompress(b"", max_length))
        if unpacker.eof:
            rest = stream[start + chunk:]
            break
    assert unpacker.eof
    assert b"".join(out) == data
    assert unpacker.unused_data + rest == tail
    with pytest.raises(EOFError):
        unpacker.decompress(b"more")


def test_unpacker_flush_reports_a_stream_without_its_end():
    data = DATA["text"]
    packed = ploxen.implode(data)
    unpacker = ploxen.Unpacker("dcl")
    got = unpacker.decompress(packed[:-3])
    with pytest.raises(ploxen.Error) as error:
        got += unpacker.flush()
    assert error.value.status == ploxen.Status.TRUNCATED_INPUT
    assert data.startswith(got + error.value.produced)


@pytest.mark.parametrize("format", ["dcl", "lzs"])
@pytest.mark.parametrize("chunk", [1, 1000, 1 << 20])
def test_incremental_packer_gives_the_one_shot_bytes(format, chunk):
    data = DATA["text"]
    packer = ploxen.Packer(format, level=7)
    packed = b"".join(packer.compress(data[i:i + chunk]) for i in range(0, len(data), chunk)) + packer.flush()
    expected = ploxen.implode(data, level=7) if format == "dcl" else ploxen.lzs_pack(data, level=7)
    assert packed == expected
    with pytest.raises(ValueError):
        packer.compress(b"late")


def test_version():
    assert ploxen.__version__ == ploxen.library_version == "1.2.0"
    assert ploxen.Status(15).text


@pytest.mark.parametrize("format", ["dcl", "lzs"])
@pytest.mark.parametrize("tail_length", [65, 70000, 100000])
@pytest.mark.parametrize("chunk", [1000, 65536, 1 << 20])
def test_every_byte_after_the_end_is_unused_data(format, tail_length, chunk):
    # The decoder stages up to 64 KiB of input ahead of what it decodes:
    # whatever it took past the end marker comes back.
    data = DATA["binary"]
    packed = ploxen.implode(data) if format == "dcl" else ploxen.lzs_pack(data)
    tail = binary_bytes(tail_length, seed=9)
    stream = packed + tail
    unpacker = ploxen.Unpacker(format)
    out, start = [], 0
    while not unpacker.eof:
        out.append(unpacker.decompress(stream[start:start + chunk]))
        start += chunk
    assert b"".join(out) == data
    assert unpacker.unused_data + stream[start:] == tail


def test_max_length_is_a_limit_not_a_size():
    data = DATA["text"][:1200]
    packed = ploxen.implode(data)
    for limit in (2**33, sys.maxsize):
        unpacker = ploxen.Unpacker()
        assert unpacker.decompress(packed, max_length=limit) == data
        assert unpacker.eof


def test_hints_and_claims_larger_than_memory():
    data = DATA["text"]
    # A hint is a guess: one that can't be allocated costs only regrowing.
    assert ploxen.explode(ploxen.implode(data), size_hint=2**50) == data
    assert ploxen.lzs_unpack(ploxen.lzs_pack(data), size_hint=2**50) == data
    # A DBC header claiming 2^32 - 1 records is a damaged file, not a lack of memory.
    header = bytearray(64)
    header[4:8] = (2**32 - 1).to_bytes(4, "little")
    header[8:10] = (64).to_bytes(2, "little")
    header[10:12] = (60000).to_bytes(2, "little")
    with pytest.raises(ploxen.Error) as error:
        ploxen.dbc_to_dbf(bytes(header) + bytes(4) + ploxen.implode(b"x" * 1000))
    assert error.value.status == ploxen.Status.SIZE_MISMATCH


def test_native_objects_refuse_to_be_copied_and_wrong_sizes():
    for thing in (ploxen.Unpacker(), ploxen.Packer()):
        for copier in (copy.copy, copy.deepcopy, pickle.dumps):
            with pytest.raises(TypeError):
                copier(thing)
    # The private step call checks its sizes instead of ending the interpreter.
    with pytest.raises(ValueError):
        ploxen.Unpacker()._inner.step(b"", -1, False)


# Errors and a status as the package pickled them in 1.2.0, before its
# modules were split: what a cache or a queue may still hold.
PICKLED_BY_1_2_0 = bytes.fromhex(
    "800495aa000000000000005d94288c06706c6f78656e948c0e5f72656275696c645f6572726f729493942868018c054572726f72"
    "9493944b0f4303616263948c07656e7472792033944e7494529468032868054b094300948c00948c1d6e6f20766f6c756d652062"
    "6573696465207265736f757263652e6d617094749452948c086275696c74696e73948c076765746174747294939468018c065374"
    "617475739493948c094e4f5f564f4c554d459486945294652e")


def test_what_1_2_0_pickled_still_loads_and_public_names_are_the_packages():
    mismatch, no_volume, status = pickle.loads(PICKLED_BY_1_2_0)
    assert (type(mismatch), mismatch.status, mismatch.produced, str(mismatch)) == \
        (ploxen.Error, ploxen.Status.SIZE_MISMATCH, b"abc", f"entry 3: {ploxen.Status.SIZE_MISMATCH.text}")
    assert (no_volume.status, str(no_volume)) == (ploxen.Status.NO_VOLUME, "no volume beside resource.map")
    assert status is ploxen.Status.NO_VOLUME
    # Pickled now, they name the package, as before.
    assert b"ploxen._" not in pickle.dumps([mismatch, status])
    for name in ploxen.__all__:
        value = getattr(ploxen, name)
        if isinstance(value, type) or callable(value):
            assert value.__module__ == "ploxen", name
    assert not [name for name in ploxen.__all__ if name.startswith("_")]


def _explode_in_a_worker(data):
    return ploxen.explode(data)


def test_errors_cross_a_process_pool_whole():
    data = DATA["text"]
    packed = ploxen.implode(data)
    error = ploxen.Error(ploxen.Status.TRUNCATED_INPUT, b"xy", "entry 3")
    back = pickle.loads(pickle.dumps(error))
    assert (type(back), back.status, back.text, back.produced, str(back)) == \
        (ploxen.Error, error.status, error.text, b"xy", str(error))
    import concurrent.futures
    with concurrent.futures.ProcessPoolExecutor(max_workers=1) as pool:
        damaged = pool.submit(_explode_in_a_worker, packed[:100])
        with pytest.raises(ploxen.Error) as raised:
            damaged.result()
        assert raised.value.status == ploxen.Status.TRUNCATED_INPUT and data.startswith(raised.value.produced)
        assert pool.submit(_explode_in_a_worker, packed).result() == data  # the pool still works


def test_what_is_no_dcl_stream_is_said_so():
    with pytest.raises(ploxen.Error) as error:
        ploxen.explode(b"\xd0\xbe some text")
    assert str(error.value) == ("not a DCL stream: its header at byte 0 is d0 be (literal mode 0 or 1, dictionary "
                                "size 4, 5 or 6)")
    # A plain DBF given as a .dbc.
    header = bytearray(32)
    header[4:8] = (3).to_bytes(4, "little")
    header[8:10] = (32).to_bytes(2, "little")
    header[10:12] = (10).to_bytes(2, "little")
    with pytest.raises(ploxen.Error, match="already a plain DBF"):
        ploxen.dbc_to_dbf(bytes(header) + b" record 1 " * 3 + b"\x1a")


def test_the_unpacker_after_damage_and_its_input_types():
    packed = ploxen.implode(DATA["text"])
    damaged = packed[:40] + b"\xff" * 200
    unpacker = ploxen.Unpacker()
    with pytest.raises(ploxen.Error):
        unpacker.decompress(damaged)
        unpacker.flush()
    assert not unpacker.eof  # its end marker was never reached
    with pytest.raises(ploxen.Error):
        unpacker.decompress(b"more")
    for wrong in (5, [0, 6], "text"):
        with pytest.raises(TypeError):
            ploxen.Unpacker().decompress(wrong)


def test_bounded_output_costs_what_it_produces():
    # Much input given at once and taken a little at a time: no call copies
    # what is still waiting (measured by the memory each call allocates).
    import tracemalloc
    data = binary_bytes(3 << 20, seed=4)
    packed = ploxen.implode(data, level=1)
    unpacker = ploxen.Unpacker()
    out = [unpacker.decompress(packed, max_length=65536)]
    tracemalloc.start()
    peaks = []
    while not unpacker.eof:
        before = tracemalloc.get_traced_memory()[0]
        tracemalloc.reset_peak()
        out.append(unpacker.decompress(b"", max_length=65536))
        peaks.append(tracemalloc.get_traced_memory()[1] - before)
    tracemalloc.stop()
    assert b"".join(out) == data
    assert max(peaks) < 4 * 65536 + (64 << 10), max(peaks)


def test_an_exact_size_hint_builds_the_result_in_place(tmp_path):
    # Measured in a process of its own that holds nothing but the packed
    # input: its peak resident memory grows by the output, no second copy.
    if not os.path.exists("/proc/self/status"):
        pytest.skip("the peak is read from /proc")
    packed = tmp_path / "packed.imp"
    packed.write_bytes(ploxen.implode(bytes(range(256)) * (256 << 10), level=1))  # 64 MiB unpacked
    script = tmp_path / "peak.py"
    script.write_text(
        "import sys, ploxen\n"
        "def peak():  # the high-water mark of this process's memory (ru_maxrss survives exec)\n"
        "    return int(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])\n"
        "packed = open(sys.argv[1], 'rb').read()\n"
        "before = peak()\n"
        "out = ploxen.explode(packed, size_hint=64 << 20)\n"
        "after = peak()\n"
        "assert len(out) == 64 << 20\n"
        "print((after - before) * 1024)\n")
    import subprocess
    grown = int(subprocess.run([sys.executable, str(script), str(packed)], check=True, capture_output=True,
                               text=True).stdout)
    assert (48 << 20) <= grown <= (64 << 20) + (16 << 20), grown
