# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Archives: the map's directories and entries, and the entries read from
the volume, with every setting left open judged from the files."""
from __future__ import annotations

import builtins
import errno
import os
from typing import Any, Iterator, Optional, Sequence, Union, overload

from . import _ploxen
from ._common import _CODECS, _DCL, Buffer, PathLike
from ._errors import Error, Status, _check, _refuse_deepcopy
from ._records import Directory, Entry, EntryHeader, Layout
from ._judgement import (_JUDGE_ALWAYS, _JUDGE_BESIDE_MAP, _VERDICTS, Judgement, _one_file,
                         _reading_words, _reason, _volume_candidates)


# ---- Archives ----

class Entries(Sequence[Entry]):
    """An archive's entries in map order, each made when it is looked at."""

    def __init__(self, inner: _ploxen.Archive, directories: list[Directory]) -> None:
        self._inner = inner
        self._length: int = inner.entry_count()
        self._types = {d.type: (d.type_name, type_extension(d.type)) for d in directories}

    def __len__(self) -> int:
        return self._length

    @overload
    def __getitem__(self, index: int) -> Entry: ...

    @overload
    def __getitem__(self, index: slice) -> list[Entry]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Entry, list[Entry]]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(self._length))]
        position = index.__index__()
        if position < 0:
            position += self._length
        if not 0 <= position < self._length:
            raise IndexError("entry index out of range")
        type_byte, id, offset, directory = self._inner.entry(position)
        name, extension = self._types[type_byte]
        return Entry(position, type_byte, name, extension, id, offset, directory)

    def __repr__(self) -> str:
        return f"<{self._length} entries>"


def type_name(type_byte: int) -> Optional[str]:
    """The type name of a directory type byte, or None."""
    return _ploxen_type(type_byte)[0]


def type_extension(type_byte: int) -> Optional[str]:
    """The three-letter extension of a directory type byte, or None."""
    return _ploxen_type(type_byte)[1]


def _ploxen_type(type_byte: int) -> tuple[Optional[str], Optional[str]]:
    return _ploxen.type_of(type_byte)


def _generation(value: Optional[int], what: str) -> int:
    if value is None:
        return 0
    if value not in (1, 32):
        raise ValueError(f"{what} must be 1, 32 or None, not {value!r}")
    return value


class Archive:
    """An archive, from the map and volume files or their bytes:

        with ploxen.Archive("resource.map") as archive:
            for entry in archive:
                data = archive.read(entry)

    Each setting left None is judged from the archive itself: the map
    format, the volume format, the unpacking ("dcl" or "lzs"), and with no
    volume given, which file beside the map is the volume (the generations'
    default names, then names ending in a dot and three digits). What the
    choice rests on is in `judgement`; `hints()` says in words what is
    wrong when nothing reads clean. A map given as bytes with no volume is
    listed only.
    """

    def __init__(self, map: Union[PathLike, Buffer], volume: Union[PathLike, Buffer, None] = None, *,
                 map_format: Optional[int] = None, volume_format: Optional[int] = None,
                 unpacking: Optional[str] = None) -> None:
        if unpacking is not None and unpacking not in _CODECS:
            raise ValueError(f"unpacking must be 'dcl', 'lzs' or None, not {unpacking!r}")
        fixed = (_generation(map_format, "map_format"), _generation(volume_format, "volume_format"),
                 _CODECS.get(unpacking or "", 0))
        self.judgement: Optional[Judgement] = None
        self._map_path: Optional[str] = None
        self._map_empty = False
        if isinstance(map, (str, os.PathLike)):
            if volume is not None and not isinstance(volume, (str, os.PathLike)):
                raise TypeError("a map given by path takes a volume by path")
            map_path = os.fspath(map)
            self._map_path = map_path
            if volume is not None:
                # A volume named and not there is the system's error, now.
                with builtins.open(volume, "rb"):
                    pass
                candidates = [os.fspath(volume)]
            else:
                # A map that can't be opened is the system's error, with its reason.
                with builtins.open(map_path, "rb"):
                    pass
                candidates = _volume_candidates(map_path)
                if not candidates:
                    # The map alone: first whether it is a map at all.
                    self._judge(map_path, None, [], fixed, False)
                    assert self.judgement is not None
                    if self.judgement.verdict == "not-a-map":
                        raise Error(Status.NO_VOLUME, b"", message=f"{map_path}: {self.judgement.reason}")
                    raise Error(Status.NO_VOLUME, b"", message=f"no volume beside {map_path}: looked for "
                                "resource.000, reszeb.000 and names ending in a dot and three digits; give the "
                                "volume's path")
            settings, chosen = self._judge(map_path, None, candidates, fixed, volume is None)
            volume_path = candidates[chosen] if chosen is not None else candidates[0]

            def opener() -> _ploxen.Archive:
                return _ploxen.Archive(map_path, None, volume_path, None, *settings, 0)
        else:
            if isinstance(volume, (str, os.PathLike)):
                with builtins.open(volume, "rb") as f:
                    volume = f.read()
            map_bytes, volume_bytes = map, volume
            self._map_empty = memoryview(map_bytes).nbytes == 0
            settings = fixed
            if volume_bytes is not None:
                settings, _ = self._judge(None, map_bytes, [volume_bytes], fixed, False)

            def opener() -> _ploxen.Archive:
                return _ploxen.Archive(None, map_bytes, None, volume_bytes, *settings, 0)
        try:
            self._inner = opener()
        except OSError as error:
            status, _ = error.args
            if status == Status.CANNOT_OPEN:
                raise FileNotFoundError(f"cannot open the map {map!r}") from None
            raise Error(status) from None
        layout = self._inner.layout()
        self.layout = Layout(layout[0], layout[1], "dcl" if layout[2] == _DCL else "lzs", *layout[3:])
        if self.judgement is not None and fixed[0] == 0:
            self.layout = self.layout._replace(map_format_detected=True)  # judged from the archive
        self.directories = [Directory(d[0], type_name(d[0]), *d[1:]) for d in self._inner.directories()]
        self.entries: Sequence[Entry] = Entries(self._inner, self.directories)
        """The entries in map order, made as they are looked at: a file that
        is no map can list millions."""

    def _judge(self, map_path: Optional[str], map_bytes: Optional[Buffer], candidates: list[Any],
               fixed: tuple[int, int, int], must_read_clean: bool) -> tuple[tuple[int, int, int], Optional[int]]:
        """Judges the settings left open; sets `judgement`. Returns the
        settings to open with and the chosen candidate."""
        status, *found = _ploxen.judge(map_path, map_bytes, candidates, *fixed)
        if status == Status.CANNOT_OPEN:
            raise FileNotFoundError(errno.ENOENT, "cannot open the map", map_path)
        _check(status)
        map_format, volume_format, codec, chosen, verdict, detail, volume_size, *counts = found
        entries, sampled, past, wrong, tried, failed, furthest, read_clean = counts
        empty = (os.path.getsize(map_path) == 0 if map_path is not None
                 else map_bytes is not None and memoryview(map_bytes).nbytes == 0)
        reason = _reason(-1 if verdict == 1 and empty else verdict, detail, tuple(counts), volume_size,
                         fixed != (0, 0, 0), (map_format, volume_format, codec))
        if _one_file(map_path, map_bytes, candidates, chosen):
            reason = "the map and the volume are one file: the volume is the archive's other file"
        self.judgement = Judgement(_VERDICTS[verdict], reason,
                                   candidates[chosen] if chosen >= 0 and map_path is not None else None,
                                   entries, sampled, past, wrong, tried, failed, furthest, volume_size, read_clean)
        # Settings the caller gave are the caller's to answer for: the volume
        # must read clean only when everything was left to the judging.
        if must_read_clean and fixed == (0, 0, 0) and verdict not in (0, 1, 6):
            names = ", ".join(os.path.basename(c) for c in candidates)
            raise Error(Status.NO_VOLUME, b"", message=f"no file beside the map reads as its volume (tried {names}); "
                        f"the best: {self.judgement.reason}")
        if verdict == 1:  # no map to judge by: the defaults, as the program takes them
            return fixed, chosen if chosen >= 0 else None
        return (map_format, volume_format, codec), chosen if chosen >= 0 else None

    def hints(self) -> list[str]:
        """What is wrong with the archive, in words, and the arguments that
        read it where some do: empty when its settings read it clean."""
        if self.judgement is not None and self.judgement.clean:
            return []
        status, *found = self._inner.judge_reading(_JUDGE_ALWAYS | (_JUDGE_BESIDE_MAP if self._map_path else 0))
        _check(status)
        return _reading_words(self.judgement, self._map_empty, self.layout, found)

    def __copy__(self) -> "Archive":
        raise TypeError("an Archive can't be copied: open the files again for a second one")

    __deepcopy__ = _refuse_deepcopy

    def __reduce__(self) -> Any:
        raise TypeError("an Archive can't be pickled: open the files again in the other process")

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def close(self) -> None:
        """Closes the files; any call after it raises ValueError."""
        self._inner.close()

    @property
    def closed(self) -> bool:
        return self._inner.closed()

    def __iter__(self) -> Iterator[Entry]:
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self.entries)

    def _index(self, entry: Union[Entry, int]) -> int:
        index = entry.position if isinstance(entry, Entry) else entry
        if not isinstance(index, int) or not 0 <= index < len(self.entries):
            raise IndexError(f"no entry {index!r}: the archive has {len(self.entries)}")
        if self._inner.closed():
            raise ValueError("the archive is closed")
        return index

    def find(self, type: int, id: int) -> Optional[Entry]:
        """The first entry with this type byte and id, or None."""
        index = self._inner.find(type, id)
        return self.entries[index] if index >= 0 else None

    def header(self, entry: Union[Entry, int]) -> EntryHeader:
        """The sizes the entry's header in the volume gives."""
        status, packed, unpacked, to_read, decoded, short = self._inner.header(self._index(entry))
        _check(status)
        return EntryHeader(packed, unpacked, to_read, decoded, short)

    def read(self, entry: Union[Entry, int]) -> bytes:
        """The entry's bytes, copied or unpacked. A damaged entry raises
        Error with the bytes read before the damage in `produced` (the rest
        of its size is what the volume or its stream did not hold)."""
        index = self._index(entry)
        status, data, _ = self._inner.read(index)
        _check(status, data, f"entry {index + 1}")
        return data

    def read_into(self, entry: Union[Entry, int], buffer: Any) -> int:
        """Reads the entry into a writable buffer of at least its unpacked
        size; returns the bytes written. Errors as read(); a damaged entry's
        bytes are in the buffer, and the exception's `produced` is b""."""
        index = self._index(entry)
        status, produced, _ = self._inner.read_into(index, buffer)
        _check(status, b"", f"entry {index + 1}")
        return produced
