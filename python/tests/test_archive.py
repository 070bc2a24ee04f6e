# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
import copy
import os
import pickle
import subprocess
import sys
import tracemalloc

import pytest

import ploxen
from conftest import ROOT, SAMPLES, text_bytes

VOLUMES = {"gen1": "resource.000", "gen32": "reszeb.000"}


def program():
    path = os.environ.get("PLOXEN_EXE", os.path.join(ROOT, "build", "ploxen"))
    if not os.path.exists(path):
        pytest.skip("the ploxen program is not built (set PLOXEN_EXE)")
    return path


@pytest.mark.parametrize("sample", ["gen1", "gen32"])
def test_entries_are_the_files_the_program_saves(tmp_path, sample):
    folder = os.path.join(SAMPLES, sample)
    volume = os.path.join(folder, VOLUMES[sample])
    subprocess.run([program(), "/n" + volume, os.path.relpath(os.path.join(folder, "resource.map"), tmp_path), "-1"],
                   cwd=tmp_path, check=True, capture_output=True)
    saved = sorted(os.listdir(tmp_path))
    with ploxen.Archive(os.path.join(folder, "resource.map")) as archive:
        assert archive.layout.volume_name == volume  # beside the map
        assert archive.layout.map_format == (1 if sample == "gen1" else 32)
        assert archive.layout.map_format_detected
        assert sorted(entry.file_name for entry in archive) == saved
        for entry in archive:
            data = archive.read(entry)
            assert data == (tmp_path / entry.file_name).read_bytes()
            assert archive.header(entry).unpacked_size == len(data)
            buffer = bytearray(len(data) + 10)
            assert archive.read_into(entry, buffer) == len(data)
            assert bytes(buffer[:len(data)]) == data
            assert archive.find(entry.type, entry.id) == entry
    # The same from bytes.
    with open(os.path.join(folder, "resource.map"), "rb") as m, open(volume, "rb") as v:
        in_memory = ploxen.Archive(m.read(), v.read())
    assert [in_memory.read(e) for e in in_memory] == [(tmp_path / e.file_name).read_bytes() for e in in_memory]
    assert in_memory.layout.volume_name == ""


def test_listing_facts_of_the_generation_1_sample():
    archive = ploxen.Archive(os.path.join(SAMPLES, "gen1", "resource.map"))
    assert len(archive.directories) == 5 and len(archive) == 6
    script = archive.entries[1]
    assert (script.type, script.type_name, script.extension, script.id, script.volume_offset) == \
        (0x82, "script", "scr", 12, 0x136)
    assert archive.directories[script.directory].type_name == "script"
    assert archive.read(3) == b"Hello, archive!\n"
    assert archive.find(0x82, 999) is None
    header = archive.header(script)
    assert (header.packed_size, header.unpacked_size, header.decoded) == (0x820, 0x1770, True)


def test_errors():
    gen32 = os.path.join(SAMPLES, "gen32", "resource.map")
    with pytest.raises(FileNotFoundError):
        ploxen.Archive(os.path.join(SAMPLES, "no-such.map"))
    for wrong in ({"map_format": 3}, {"volume_format": 2}, {"unpacking": "lzw"}):
        with pytest.raises(ValueError):
            ploxen.Archive(gen32, **wrong)
    # Read as DCL, the LZS entries are damaged; each error keeps its bytes.
    archive = ploxen.Archive(gen32, unpacking="dcl")
    assert archive.layout.unpacking == "dcl"
    failures = 0
    for entry in archive:
        if archive.header(entry).decoded:
            with pytest.raises(ploxen.Error) as error:
                archive.read(entry)
            assert isinstance(error.value.produced, bytes)
            failures += 1
    assert failures > 0
    with pytest.raises(ploxen.Error) as small:
        archive.read_into(0, bytearray(1))
    assert small.value.status == ploxen.Status.BUFFER_TOO_SMALL
    with pytest.raises(IndexError):
        archive.read(len(archive))
    archive.close()
    assert archive.closed
    with pytest.raises(ValueError):
        archive.read(0)
    # No volume: the listing is there, reading says why.
    with open(gen32, "rb") as m:
        bare = ploxen.Archive(m.read())
    assert not bare.layout.has_volume
    with pytest.raises(ploxen.Error) as none:
        bare.read(0)
    assert none.value.status == ploxen.Status.NO_VOLUME


def test_a_short_entry_keeps_its_bytes():
    data = b"abcdefgh" * 100
    packed = ploxen.lzs_pack(data)
    # Generation 32: one directory of type 2 with entry id 1 at offset 0;
    # its header claims more than the stream holds.
    map_bytes = bytes([0x02, 0x06, 0x00, 0xFF, 0x0C, 0x00, 0x01, 0x00, 0, 0, 0, 0])
    header = bytes(3) + len(packed).to_bytes(4, "little") + (len(data) + 100).to_bytes(4, "little") + bytes(2)
    archive = ploxen.Archive(map_bytes, header + packed)
    with pytest.raises(ploxen.Error) as error:
        archive.read(0)
    assert error.value.status == ploxen.Status.SIZE_MISMATCH
    assert error.value.produced == data


def test_dbc_to_dbf():
    records = [b" %-9s" % (b"row%d" % i) for i in range(300)]
    header = bytearray(64)
    header[0] = 3
    header[4:8] = len(records).to_bytes(4, "little")
    header[8:10] = (64).to_bytes(2, "little")
    header[10:12] = (10).to_bytes(2, "little")
    body = b"".join(records) + b"\x1a"
    dbc = bytes(header) + b"\xde\xad\xbe\xef" + ploxen.implode(body, literals="coded")
    assert ploxen.dbc_to_dbf(dbc) == bytes(header) + body
    header[4:8] = (301).to_bytes(4, "little")  # one record more than there is
    with pytest.raises(ploxen.Error) as error:
        ploxen.dbc_to_dbf(bytes(header) + dbc[64:])
    assert error.value.status == ploxen.Status.SIZE_MISMATCH
    assert error.value.produced == bytes(header) + body
    with pytest.raises(ploxen.Error):
        ploxen.dbc_to_dbf(dbc[:20])


def test_paths_as_open_takes_them_and_no_copies(tmp_path):
    gen1 = os.path.join(SAMPLES, "gen1")
    # A NUL ends no path silently.
    with pytest.raises(ValueError):
        ploxen.Archive(os.path.join(gen1, "resource.map") + "\0junk")
    with pytest.raises(ValueError):
        ploxen.Archive(os.path.join(gen1, "resource.map"), os.path.join(gen1, "resource.000") + "\0")
    # A name that is not UTF-8 comes as open() gives it: surrogate escapes.
    if os.name == "posix" and sys.getfilesystemencoding() == "utf-8":
        folder = bytes(tmp_path) + b"/\xff\xfe"
        os.mkdir(folder)
        for name in ("resource.map", "resource.000"):
            with open(os.path.join(gen1, name), "rb") as source, open(folder + b"/" + name.encode(), "wb") as copy_:
                copy_.write(source.read())
        with ploxen.Archive(os.fsdecode(folder + b"/resource.map")) as archive:
            assert archive.read(3) == b"Hello, archive!\n"
    archive = ploxen.Archive(os.path.join(gen1, "resource.map"))
    for copier in (copy.copy, copy.deepcopy, pickle.dumps):
        with pytest.raises(TypeError):
            copier(archive)
    assert archive.read(3) == b"Hello, archive!\n"


def test_a_map_listing_millions_is_listed_as_it_is_looked_at():
    # 255 directories, each starting one byte before the previous one's
    # end: every directory reaches to the table's end, and the map lists
    # millions of overlapping entries. Nothing is made until looked at.
    start = 1000
    table = bytearray()
    for i in range(255):
        table += bytes([0x80 + i % 20]) + (start - i).to_bytes(2, "little")
    table += b"\xff" + (start - 255).to_bytes(2, "little")
    tracemalloc.start()
    archive = ploxen.Archive(bytes(table) + bytes(range(256)) * 260)
    assert len(archive) > 1_000_000
    last = archive.entries[-1]
    assert last.position == len(archive) - 1
    assert archive.entries[len(archive) // 2].position == len(archive) // 2
    assert tracemalloc.get_traced_memory()[1] < 1 << 20
    tracemalloc.stop()
    with pytest.raises(IndexError):
        archive.entries[len(archive)]


def build_archive(map_format, volume_format, packing, top_bit_types, count=30):
    """A map and volume of the given layout: entries stored and packed, in
    three directories."""
    pack = ploxen.implode if packing == "dcl" else ploxen.lzs_pack
    directories = {}
    volume = bytearray()
    for i in range(count):
        data = text_bytes(1500 + 31 * i, seed=i)
        packed = pack(data)
        if len(volume) % 2:
            volume += b"\0"
        offset = len(volume)
        if volume_format == 1:
            volume += bytes(3) + len(packed).to_bytes(2, "little") + len(data).to_bytes(2, "little") + bytes(2)
        else:
            volume += bytes(3) + len(packed).to_bytes(4, "little") + len(data).to_bytes(4, "little") + bytes(2)
        volume += packed
        directories.setdefault((0x80 if top_bit_types else 0) + 1 + i % 3, []).append((100 + i, offset))
    table_length = 3 * (len(directories) + 1)
    tables = b""
    header = b""
    for type_byte, entries in sorted(directories.items()):
        header += bytes([type_byte]) + (table_length + len(tables)).to_bytes(2, "little")
        for id, offset in entries:
            tables += id.to_bytes(2, "little") + (((offset // 2).to_bytes(3, "little")) if map_format == 1
                                                  else offset.to_bytes(4, "little"))
    header += b"\xff" + (table_length + len(tables)).to_bytes(2, "little")
    return header + tables, bytes(volume)


@pytest.mark.parametrize("layout", [(32, 1, "dcl", False), (1, 32, "lzs", True), (32, 32, "lzs", True)])
def test_an_archive_opens_right_with_nothing_given(tmp_path, layout):
    # The volume has no default name, and the settings are not the ones the
    # program would take: everything is judged from the files.
    map_bytes, volume = build_archive(*layout)
    (tmp_path / "resource.map").write_bytes(map_bytes)
    (tmp_path / "data.000").write_bytes(volume)
    (tmp_path / "notes.001").write_bytes(text_bytes(5000))
    with ploxen.Archive(str(tmp_path / "resource.map")) as archive:
        assert archive.judgement.clean and archive.hints() == []
        assert archive.judgement.volume == str(tmp_path / "data.000")
        assert (archive.layout.map_format, archive.layout.volume_format, archive.layout.unpacking) == layout[:3]
        assert len(archive) == 30
        for entry in archive:  # map order is directory by directory; ids say which entry is which
            i = entry.id - 100
            assert archive.read(entry) == text_bytes(1500 + 31 * i, seed=i)
    # From bytes, the same settings.
    in_memory = ploxen.Archive(map_bytes, volume)
    assert (in_memory.layout.map_format, in_memory.layout.volume_format, in_memory.layout.unpacking) == layout[:3]


def test_what_is_wrong_is_said_at_open(tmp_path):
    map_bytes, volume = build_archive(32, 32, "lzs", False)
    (tmp_path / "resource.map").write_bytes(map_bytes)
    (tmp_path / "reszeb.000").write_bytes(volume[:len(volume) // 2])
    # Half a volume beside the map: no file reads clean, and the error names them.
    with pytest.raises(ploxen.Error) as error:
        ploxen.Archive(str(tmp_path / "resource.map"))
    assert "reszeb.000" in str(error.value) and "cut short" in str(error.value)
    # Given by name, it opens, and says what is wrong.
    archive = ploxen.Archive(str(tmp_path / "resource.map"), str(tmp_path / "reszeb.000"))
    assert archive.judgement.verdict == "entries-past-volume"
    assert archive.hints() == [archive.judgement.reason]
    assert archive.hints()[0].startswith(f"the volume ends at byte {len(volume) // 2}: 16 of the 30 entries "
                                         'checked lie inside it and read clean with map_format=32, '
                                         'volume_format=32, unpacking="lzs"')
    assert (archive.layout.map_format, archive.judgement.read_clean) == (32, 16)
    # Files that are not there, or not files, are the system's errors.
    with pytest.raises(FileNotFoundError):
        ploxen.Archive(str(tmp_path / "resource.map"), str(tmp_path / "resource.001"))
    with pytest.raises(IsADirectoryError):
        ploxen.Archive(str(tmp_path))
    os.remove(tmp_path / "reszeb.000")
    with pytest.raises(ploxen.Error, match="no volume beside"):
        ploxen.Archive(str(tmp_path / "resource.map"))


@pytest.mark.skipif(sys.version_info < (3, 12), reason="__buffer__ in Python code came with 3.12")
def test_a_buffer_that_closes_the_archive_reads_nothing_freed():
    # The buffer's conversion runs Python code before the read starts: a
    # close() there must leave the read nothing to run on but a refusal.
    map_bytes, volume = build_archive(32, 32, "lzs", False)
    archive = ploxen.Archive(map_bytes, volume)
    size = archive.header(0).unpacked_size

    class Closing:
        def __buffer__(self, flags):
            archive.close()
            return memoryview(bytearray(size))

    with pytest.raises(ValueError, match="closed"):
        archive.read_into(0, Closing())
    assert archive.closed


def test_arguments_that_close_the_archive_or_change_the_candidates():
    import ploxen._ploxen as native
    map_bytes, volume = build_archive(32, 32, "lzs", False)

    # An index whose conversion closes the archive: refused, never read.
    inner = native.Archive(None, map_bytes, None, volume, 0, 0, 0, 0)

    class ClosingIndex:
        def __index__(self):
            inner.close()
            return 0

    for call in (lambda: inner.read(ClosingIndex()), lambda: inner.header(ClosingIndex()),
                 lambda: inner.entry(ClosingIndex()), lambda: inner.read_into(ClosingIndex(), bytearray(4096))):
        with pytest.raises(ValueError, match="closed"):
            call()
        inner = native.Archive(None, map_bytes, None, volume, 0, 0, 0, 0)

    # A candidate whose path shortens the list being read.
    candidates = []

    class Shrinking:
        def __fspath__(self):
            candidates.clear()
            return "no-such-volume.000"

    candidates[:] = [Shrinking(), "also-missing.000", "missing-too.000"]
    status, *found = native.judge(os.path.join(SAMPLES, "gen32", "resource.map"), None, candidates, 0, 0, 0)
    assert status == 0 and found[4] == 2  # verdict: no volume among them

    # An open archive is not opened again in its place; a closed one may be.
    with pytest.raises(RuntimeError, match="open"):
        inner.__init__(None, map_bytes, None, volume, 0, 0, 0, 0)
    assert inner.read(0)[0] == 0
    inner.close()
    inner.__init__(None, map_bytes, None, volume, 0, 0, 0, 0)
    assert inner.read(0)[0] == 0


def test_a_file_that_is_no_map_is_said_to_be_none_before_any_volume(tmp_path):
    cases = {
        "empty.map": (b"", "the map is empty: is it the right file?"),
        "noise.map": (bytes(range(256)) * 8000, "the map does not look like a resource map (it is larger than a "
                                                "map's offsets can reach)"),
        "notes.map": (b"these are notes, not a map\n" * 20, "the map does not look like a resource map"),
    }
    for name, (data, said) in cases.items():
        folder = tmp_path / name[:-4]
        folder.mkdir()
        (folder / name).write_bytes(data)
        with pytest.raises(ploxen.Error) as error:
            ploxen.Archive(str(folder / name))
        assert str(error.value).startswith(f"{folder / name}: {said}"), str(error.value)
        assert "no volume file is open" not in str(error.value)
    # A map with nothing beside it: no volume, said once.
    map_bytes, volume = build_archive(32, 32, "lzs", False)
    (tmp_path / "resource.map").write_bytes(map_bytes)
    with pytest.raises(ploxen.Error) as error:
        ploxen.Archive(str(tmp_path / "resource.map"))
    assert str(error.value).startswith("no volume beside") and str(error.value).endswith("give the volume's path")
    # The map named as its own volume is one file, by path and by bytes.
    for archive in (ploxen.Archive(str(tmp_path / "resource.map"), str(tmp_path / "resource.map")),
                    ploxen.Archive(map_bytes, map_bytes)):
        assert archive.hints() == ["the map and the volume are one file: the volume is the archive's other file"]
