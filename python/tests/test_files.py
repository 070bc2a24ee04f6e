import io
import shutil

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
    for wrong in ({"level": 0}, {"literals": "ascii"}, {"dictionary": 3000}, {"format": "zip"},
                  {"encoding": "utf-8"}):
        with pytest.raises(ValueError):
            ploxen.open(target, "wb", **wrong)
        assert target.read_bytes() == b"what was there"
    with pytest.raises(ValueError):
        ploxen.open(tmp_path / "new.imp", "wb", format="zip")
    assert not (tmp_path / "new.imp").exists()
