# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""One judgement, every face: archives that read right and wrong, opened by
the program, the Python package and the JavaScript package. Each face must
name the same settings, no face may call a wrong reading clean, and every
command the program hints at, run as printed, must read clean and propose
nothing more."""
import json
import os
import re
import shlex
import shutil
import subprocess

import pytest

import ploxen
from conftest import ROOT, binary_bytes, text_bytes
from test_archive import program

CODEC = {"dcl": 2, "lzs": 1}
# The JavaScript package, opened on the files of a folder as the page does:
# prints its judgement and hints, then those of a reading under the settings given.
JS_FACE = """
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
const ploxen = await import(process.argv[1]);
const [folder, given] = [process.argv[2], JSON.parse(process.argv[3])];
const map = readFileSync(join(folder, 'resource.map'));
const others = readdirSync(folder).filter((n) => n !== 'resource.map').sort()
  .map((name) => ({ name, bytes: readFileSync(join(folder, name)) }));
const said = (archive) => ({ judgement: archive.judgement && { verdict: archive.judgement.verdict,
  settings: archive.judgement.settings, volume: archive.judgement.volumeName },
  layout: archive.layout, hints: archive.hints() });
const result = { judged: said(ploxen.openArchive(map, others.length ? others : null)) };
if (given && others.length) {
  const archive = ploxen.openArchive(map, others.find((o) => o.name === given.volume).bytes, given.options);
  for (const entry of archive.entries) archive.read(entry);
  result.given = said(archive);
}
console.log(JSON.stringify(result));
"""


def js_face(folder, given=None):
    module = os.path.join(ROOT, "js", "src", "index.js")
    if shutil.which("node") is None or not os.path.exists(os.path.join(ROOT, "js", "src", "wasm.js")):
        if os.environ.get("PLOXEN_REQUIRE_JS") == "1":
            pytest.fail("node or the JavaScript package's module is missing")
        return None
    run = subprocess.run(["node", "--input-type=module", "-e", JS_FACE, module, str(folder), json.dumps(given)],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def pack(codec, data):
    return ploxen.implode(data) if codec == "dcl" else ploxen.lzs_pack(data)


def write_archive(folder, generation, codec, sizes, volume_name, top_bit=False, cut=None, junk=False):
    """A map and a volume: entries of the given unpacked sizes, packed with
    `codec`, in generation `generation`'s layout; the volume cut to `cut`
    bytes, or of random bytes where `junk`."""
    directories = {}
    volume = bytearray()
    texts = []
    for i, size in enumerate(sizes):
        data = text_bytes(size, seed=i) if i % 2 == 0 else binary_bytes(size, seed=i)
        texts.append(data)
        packed = pack(codec, data)
        volume += b"\0" * (len(volume) % 2)
        offset = len(volume)
        width = 2 if generation == 1 else 4
        volume += bytes(3) + len(packed).to_bytes(width, "little") + len(data).to_bytes(width, "little") + bytes(2)
        volume += packed
        directories.setdefault((0x80 if top_bit else 0) + 1 + i % 3, []).append((100 + i, offset))
    table = 3 * (len(directories) + 1)
    header, entries = b"", b""
    for type_byte, listed in sorted(directories.items()):
        header += bytes([type_byte]) + (table + len(entries)).to_bytes(2, "little")
        for id, offset in listed:
            entries += id.to_bytes(2, "little") + ((offset // 2).to_bytes(3, "little") if generation == 1
                                                   else offset.to_bytes(4, "little"))
    header += b"\xff" + (table + len(entries)).to_bytes(2, "little")
    folder.mkdir()
    (folder / "resource.map").write_bytes(header + entries)
    if junk:
        volume = bytearray(binary_bytes(len(volume), seed=99))
    if volume_name is not None:
        (folder / volume_name).write_bytes(bytes(volume if cut is None else volume[:cut]))
    return texts


SOUND = [3000, 9000, 1200, 20000, 700, 5000]
# name: generation, codec, sizes, volume name, top-bit types, cut (a share), junk volume;
# what the judgement must find: "clean" (the settings of the layout), or a verdict.
CASES = {
    "generation 1, DCL": (1, "dcl", SOUND, "resource.000", False, None, False, "clean"),
    "generation 32, LZS, volume of its own name": (32, "lzs", SOUND, "data.000", False, None, False, "clean"),
    "generation 32 with top-bit types": (32, "lzs", SOUND, "reszeb.000", True, None, False, "clean"),
    "generation 32 packed with DCL, one entry past the sample bound":
        (32, "dcl", [70000], "reszeb.000", False, None, False, "clean"),
    "generation 32 packed with DCL, three entries": (32, "dcl", [4000, 9000, 3000], "reszeb.000", False, None,
                                                     False, "clean"),
    "generation 1 packed with LZS, a large entry": (1, "lzs", [1500, 60000], "resource.000", False, None, False,
                                                    "clean"),
    "a volume cut to half": (32, "lzs", SOUND * 3, "reszeb.000", True, 0.5, False, "entries-past-volume"),
    "an empty volume": (32, "lzs", SOUND, "reszeb.000", False, 0, False, "entries-past-volume"),
    "a map with no volume": (1, "dcl", SOUND, None, False, None, False, "no-volume"),
    "another layout's volume": (1, "dcl", SOUND * 3, "resource.000", False, None, True, "other-layout"),
}


def settings_of(command):
    """The settings and the volume a hinted command gives."""
    words = shlex.split(command)
    switches = next(w for w in words if w.startswith("/m"))
    m, v, p = re.fullmatch(r"/m(\d)/v(\d)/p(\d)(/h)?", switches).groups()[:3]
    volume = next(w[2:] for w in words if w.startswith("/n"))
    return (1 if m == "1" else 32, 1 if v == "1" else 32, "dcl" if p == "1" else "lzs"), os.path.basename(volume)


def run(tmp_path, name, arguments):
    """The program run as a user would, from an empty folder beside the archive's."""
    folder = tmp_path / name
    folder.mkdir()
    return subprocess.run([program(), *arguments], cwd=folder, capture_output=True, text=True), folder


def hinted_command(stderr, prog):
    commands = [line[line.index(prog):] for line in stderr.splitlines() if line.startswith("ploxen: hint:")
                and prog in line]
    assert len(commands) <= 1, stderr
    return commands[0] if commands else None


@pytest.mark.parametrize("case", CASES)
def test_every_face_judges_alike_and_every_hinted_command_reads_clean(tmp_path, case):
    generation, codec, sizes, volume_name, top_bit, cut, junk, expected = CASES[case]
    whole = None
    if cut is not None:
        probe = tmp_path / "probe"
        write_archive(probe, generation, codec, sizes, "v")
        whole = (probe / "v").stat().st_size
    arch = tmp_path / "arch"
    texts = write_archive(arch, generation, codec, sizes, volume_name, top_bit,
                          None if cut is None else int(whole * cut), junk)
    layout = (generation, generation, codec)
    prog = program()

    # Python, with nothing given.
    if volume_name is None:
        with pytest.raises(ploxen.Error):
            ploxen.Archive(str(arch / "resource.map"))
        python = None
        # The map's bytes alone: the map's rule, which no volume can gainsay.
        alone = ploxen.Archive((arch / "resource.map").read_bytes()).hints()
        assert len(alone) == 1 and "it looks like map_format=1" in alone[0], alone
    else:
        python = ploxen.Archive(str(arch / "resource.map"), str(arch / volume_name))
        assert python.judgement.verdict == expected, python.judgement
        assert python.judgement.clean == (expected == "clean")
        if expected == "clean":
            assert (python.layout.map_format, python.layout.volume_format, python.layout.unpacking) == layout
            assert python.hints() == []
            for entry in python:
                assert python.read(entry) == texts[entry.id - 100]
        else:
            assert python.hints() and "give Archive(" not in " ".join(python.hints())

    # JavaScript, given every file of the folder.
    js = js_face(arch)
    if js is not None:
        judged = js["judged"]
        if volume_name is None:
            assert judged["judgement"] is None and [h["kind"] for h in judged["hints"]] == ["map-entry-size"]
            assert judged["hints"][0]["suggested"] == 1 and "map format 1" in judged["hints"][0]["text"]
        else:
            assert judged["judgement"]["verdict"] == expected
            assert judged["judgement"]["volume"] == volume_name
            if expected == "clean":
                assert (judged["layout"]["mapFormat"], judged["layout"]["volumeFormat"],
                        judged["layout"]["unpacking"]) == layout
                assert judged["hints"] == []
            else:
                assert judged["hints"] and all(h["settings"] is None for h in judged["hints"])

    # The program, with nothing given: a sound run hints nothing; a wrong
    # one hints the command the judgement found, which then reads clean.
    first, _ = run(tmp_path, "run", ["../arch/resource.map", "-1"])
    assert first.returncode == 0
    command = hinted_command(first.stderr, prog)
    assert "ploxen: hint:" in first.stderr or expected == "clean", first.stderr
    if expected != "clean" and not (cut and python.judgement.read_clean):
        assert command is None, first.stderr
        return
    if expected != "clean":
        # A volume cut short: the command that reads what it holds, and
        # that command's run proposes nothing more.
        assert settings_of(command) == (layout, volume_name)
        (tmp_path / "again").mkdir()
        again = subprocess.run(["sh", "-c", command], cwd=tmp_path / "again", capture_output=True, text=True)
        assert hinted_command(again.stderr, prog) is None and "ends at byte" in again.stderr, again.stderr
        return
    # The program looks for the volume in the current folder, so from here it
    # always needs the command.
    assert command is not None, first.stderr
    assert settings_of(command) == (layout, volume_name)
    (tmp_path / "again").mkdir()
    again = subprocess.run(["sh", "-c", command], cwd=tmp_path / "again", capture_output=True, text=True)
    assert again.returncode == 0 and "ploxen: hint:" not in again.stderr, again.stderr
    for entry in python:
        assert (tmp_path / "again" / entry.file_name).read_bytes() == texts[entry.id - 100]

    # A wrong unpacking mode given: each face proposes the settings the
    # judgement found.
    other = "lzs" if codec == "dcl" else "dcl"
    python_wrong = ploxen.Archive(str(arch / "resource.map"), str(arch / volume_name), unpacking=other)
    said = " ".join(python_wrong.hints())
    assert (f'map_format={layout[0]}, volume_format={layout[1]}, unpacking="{layout[2]}"') in said, said
    js = js_face(arch, {"volume": volume_name, "options": {"unpacking": other}})
    if js is not None:
        proposed = [h["settings"] for h in js["given"]["hints"] if h["settings"]]
        assert proposed == [{"mapFormat": layout[0], "volumeFormat": layout[1], "unpacking": layout[2]}]
    given, _ = run(tmp_path, "given", ["/p1" if other == "dcl" else "/p3", "/n../arch/" + volume_name,
                                       "../arch/resource.map", "-1"])
    command = hinted_command(given.stderr, prog)
    assert command is not None and settings_of(command) == (layout, volume_name), given.stderr
