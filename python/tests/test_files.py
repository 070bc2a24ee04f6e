# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
import gc
import io
import shutil
import sys

import pytest

import ploxen
from conftest import text_bytes


@pytest.mark.parametrize("format", ["dcl", "lzs"])
def test_file_objects_both_ways(tmp_path, format):
    data = text_bytes(300000)
    path = tmp_path / f"data.{format}"
    with ploxen.open(path, "wb", format=format, level=3) as f:
        shutil.copyfileobj(io.BytesIO(data), f)
    packed = path.read_bytes()
    assert packed == (ploxen.implode(data, level=3) if format == "dcl" else ploxen.lzs_pack(data, level=3))
    with ploxen.open(path, "rb", format=format) as f:
        assert f.read(10) == data[:10]
        assert f.tell() == 10
        out = io.BytesIO()
        shutil.copyfileobj(f, out)
    assert data[:10] + out.getvalue() == data
    # From an open file object, and as text.
    with open(path, "rb") as raw, ploxen.open(raw, format=format) as f:
        assert f.read() == data
    with ploxen.open(path, "rt", format=format, encoding="ascii") as text:
        assert text.readline() == data.split(b"\n")[0].decode() + "\n"


def test_a_damaged_file_raises_with_what_was_read(tmp_path):
    data = text_bytes(100000)
    path = tmp_path / "cut.dcl"
    path.write_bytes(ploxen.implode(data)[:-50])
    with ploxen.open(path) as f, pytest.raises(ploxen.Error) as error:
        f.read()
    assert error.value.status == ploxen.Status.TRUNCATED_INPUT


def test_modes_and_closed_files(tmp_path):
    with pytest.raises(ValueError):
        ploxen.open(tmp_path / "x", "r+b")
    f = ploxen.open(tmp_path / "x.dcl", "wb")
    f.write(b"abc")
    f.close()
    assert f.closed
    with pytest.raises(ValueError):
        f.write(b"more")
    assert ploxen.explode((tmp_path / "x.dcl").read_bytes()) == b"abc"


def test_arguments_are_checked_before_a_file_is_touched(tmp_path):
    target = tmp_path / "kept.imp"
    target.write_bytes(b"what was there")
    # The refused objects are closed by the collector without an error.
    unraisable = []
    previous, sys.unraisablehook = sys.unraisablehook, unraisable.append
    try:
        for wrong in ({"level": 0}, {"literals": "ascii"}, {"dictionary": 3000}, {"format": "zip"},
                      {"encoding": "utf-8"}, {"mode": "rw"}):
            with pytest.raises(ValueError):
                ploxen.open(target, **{"mode": "wb", **wrong})
            assert target.read_bytes() == b"what was there"
        gc.collect()
    finally:
        sys.unraisablehook = previous
    assert [str(u.exc_value) for u in unraisable] == []
    with pytest.raises(ValueError):
        ploxen.open(tmp_path / "new.imp", "wb", format="zip")
    assert not (tmp_path / "new.imp").exists()


def test_a_damaged_file_gives_every_byte_decoded_then_its_end(tmp_path):
    data = text_bytes(400000)
    packed = ploxen.implode(data)
    path = tmp_path / "half.imp"
    path.write_bytes(packed[:len(packed) // 2])
    with ploxen.open(path) as f, pytest.raises(ploxen.Error) as error:
        f.read()
    with pytest.raises(ploxen.Error) as whole:
        ploxen.explode(packed[:len(packed) // 2])
    assert error.value.produced == whole.value.produced and len(whole.value.produced) > 100000
    # In pieces: what came before the damage, then the damage with the rest.
    with ploxen.open(path) as f:
        first = f.read(1000)
        with pytest.raises(ploxen.Error) as rest:
            f.read()
        assert first + rest.value.produced == whole.value.produced
        assert f.read() == b""  # at its end
    # By lines: every whole line, then the damage with the line it cut.
    with ploxen.open(path) as f:
        lines = []
        with pytest.raises(ploxen.Error) as cut:
            for line in f:
                lines.append(line)
        assert all(line.endswith(b"\n") for line in lines)
        assert b"".join(lines) + cut.value.produced == whole.value.produced
        assert list(f) == []
    with pytest.raises(ValueError):
        f.readline()
    with pytest.raises(ValueError):
        next(iter(f))
    with ploxen.open(tmp_path / "written.imp", "wb") as f, pytest.raises(io.UnsupportedOperation):
        f.readline()


def test_files_behave_like_lzmas(tmp_path):
    lines = [b"line %d of the text\n" % i for i in range(80000)]
    data = b"".join(lines)
    path = tmp_path / "lines.imp"
    with ploxen.open(path, "wb") as f:
        assert (f.name, f.mode) == (str(path), "wb")
        f.write(data[:1000])
        assert f.tell() == 1000
        f.write(data[1000:])
    with ploxen.open(path) as f:
        assert list(f) == lines
        # Lines come from a buffer: a few reads of the raw stream, not one a byte.
        assert f._raw.reads < len(data) // 1000
    with ploxen.open(path) as f:
        assert (f.name, f.mode, f.seekable()) == (str(path), "rb", True)
        assert f.peek(5)[:5] == data[:5] and f.tell() == 0
        assert f.seek(500000) == 500000 and f.read(10) == data[500000:500010]
        assert f.seek(-10, io.SEEK_CUR) == 500000 and f.read(10) == data[500000:500010]
        assert f.seek(100) == 100 and f.read(10) == data[100:110]  # backward: read again from the start
        assert f.seek(-5, io.SEEK_END) == len(data) - 5 and f.read() == data[-5:]


def test_what_follows_the_end_marker_is_not_read_and_said(tmp_path):
    data = text_bytes(5000)
    path = tmp_path / "two.imp"
    path.write_bytes(ploxen.implode(data) + ploxen.implode(b"second stream"))
    with ploxen.open(path) as f, pytest.warns(UserWarning, match="follow the stream's end marker"):
        assert f.read() == data
    assert f.unused_data.startswith(ploxen.implode(b"second stream")[:4])
