# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""ploxen: a game engine's two-file resource archives, and the LZS and PKWARE
DCL (implode) formats inside them, over libploxen's C interface.

One-shot functions, as in the standard library's zlib, bz2 and lzma:

    >>> data = ploxen.explode(packed)          # a whole DCL stream
    >>> packed = ploxen.implode(data, level=9, literals="coded")

Incremental objects (Unpacker, Packer), file objects (ploxen.open) and
archives (ploxen.Archive). Every failure raises ploxen.Error, whose `status`
says what happened; a damaged stream or entry raises it with the bytes
decoded before the damage in `produced`, so nothing decoded is lost.
"""
from __future__ import annotations

import builtins
import collections
import enum
import errno
import io
import os
import warnings
from typing import IO, TYPE_CHECKING, Any, Iterator, Literal, NamedTuple, Optional, Sequence, Union, cast, overload

from . import _ploxen

__all__ = [
    "Status", "Error", "explode", "implode", "lzs_unpack", "lzs_pack", "Unpacker", "Packer", "PloxenFile",
    "open", "Archive", "Directory", "Entry", "Entries", "Judgement", "EntryHeader", "Layout", "dbc_to_dbf", "library_version",
    "type_name", "type_extension",
]

library_version: str = _ploxen.version()[0]
"""The version of the libploxen this package carries."""
__version__ = library_version  # built from the same sources, with the same version

if TYPE_CHECKING:
    # Any object with the buffer protocol (bytes, bytearray, memoryview,
    # array.array, mmap.mmap), as the standard library's codecs take.
    from _typeshed import ReadableBuffer as Buffer
else:
    Buffer = Union[bytes, bytearray, memoryview]
PathLike = Union[str, "os.PathLike[str]"]
_BinaryMode = Literal["r", "rb", "w", "wb", "x", "xb", "a", "ab"]
_TextMode = Literal["rt", "wt", "xt", "at"]

_LZS = 1
_DCL = 2
_CODECS = {"lzs": _LZS, "dcl": _DCL}


class Status(enum.IntEnum):
    """libploxen's outcomes, numbered as its C interface numbers them."""
    OK = 0
    TRUNCATED_INPUT = 1
    OUTPUT_OVERFLOW = 2
    DICTIONARY_UNDERFLOW = 3
    DICTIONARY_SIZE_OUT_OF_RANGE = 4
    UNKNOWN_LITERAL = 5
    UNKNOWN_LENGTH = 6
    UNKNOWN_DISTANCE = 7
    VOLUME_SHORT = 8
    NO_VOLUME = 9
    NO_MEMORY = 10
    CANNOT_OPEN = 11
    INVALID_ARGUMENT = 12
    NO_SUCH_ENTRY = 13
    BUFFER_TOO_SMALL = 14
    SIZE_MISMATCH = 15
    SIZE_UNKNOWN = 16

    @property
    def text(self) -> str:
        return _ploxen.status_text(int(self))


class Error(Exception):
    """A call the library refused or a stream or entry it found damaged.

    `status` is the library's Status and `text` its words for it. For a
    damaged stream or entry, `produced` holds every byte decoded before the
    damage (b"" otherwise)."""

    def __init__(self, status: int, produced: bytes = b"", where: str = "", *,
                 message: Optional[str] = None) -> None:
        self.status = Status(status)
        self.text = self.status.text
        self.produced = produced
        self.where = where
        self._message = message
        super().__init__(message if message is not None else f"{where}: {self.text}" if where else self.text)

    def __reduce__(self) -> Any:
        # Rebuilt from what it was made of, so that it crosses a process
        # pool as the same class with its status, text and bytes.
        return (_rebuild_error, (type(self), int(self.status), self.produced, self.where, self._message))


def _rebuild_error(cls: type, status: int, produced: bytes, where: str, message: Optional[str]) -> "Error":
    error: Error = cls(status, produced, where, message=message)
    return error


def _refuse_deepcopy(self: object, memo: object) -> Any:
    raise TypeError(f"a {type(self).__name__} can't be copied: it holds a native object")


def _check(status: int, produced: bytes = b"", where: str = "") -> None:
    if status != Status.OK:
        if status == Status.NO_MEMORY:
            raise MemoryError(Status.NO_MEMORY.text)
        raise Error(status, produced, where)


def _level(level: int) -> int:
    if not isinstance(level, int) or not 1 <= level <= 9:
        raise ValueError(f"level must be from 1 to 9, not {level!r}")
    return level


def _dcl_options(literals: str, dictionary: int) -> tuple[int, int]:
    if literals not in ("plain", "coded"):
        raise ValueError(f"literals must be 'plain' or 'coded', not {literals!r}")
    if dictionary not in (1024, 2048, 4096):
        raise ValueError(f"dictionary must be 1024, 2048 or 4096, not {dictionary!r}")
    return (1 if literals == "coded" else 0), dictionary


def _not_dcl(data: Buffer) -> Optional[str]:
    """Why `data` can't be a DCL stream, in ploxen-stream's words, or None."""
    header = bytes(memoryview(data)[:2])
    if len(header) < 2:
        return f"not a DCL stream: the input ends after {len(header)} bytes"
    if header[0] not in (0, 1) or header[1] not in (4, 5, 6):
        return (f"not a DCL stream: its header at byte 0 is {header[0]:02x} {header[1]:02x} (literal mode 0 or 1, "
                "dictionary size 4, 5 or 6)")
    return None


def _decode(codec: int, data: Buffer, size_hint: int) -> bytes:
    if not isinstance(size_hint, int) or size_hint < 0:
        raise ValueError("size_hint must be a size in bytes")
    status, produced, _ = _ploxen.decode(codec, data, size_hint)
    if status == Status.DICTIONARY_SIZE_OUT_OF_RANGE and codec == _DCL:
        raise Error(status, produced, message=_not_dcl(data))
    _check(status, produced)
    return produced


# ---- One-shot ----

def explode(data: Buffer, size_hint: int = 0) -> bytes:
    """Unpacks one whole DCL (implode) stream; bytes after its end marker are
    ignored. `size_hint`, the unpacked size when known, saves regrowing the
    output."""
    return _decode(_DCL, data, size_hint)


def lzs_unpack(data: Buffer, size_hint: int = 0) -> bytes:
    """Unpacks one whole LZS stream; bytes after its end marker are ignored."""
    return _decode(_LZS, data, size_hint)


def implode(data: Buffer, level: int = 6, literals: str = "plain", dictionary: int = 4096) -> bytes:
    """Packs `data` as one DCL stream: `literals` "plain" or "coded" (coded
    suits text), a dictionary of 1024, 2048 or 4096 bytes, levels 1 (fastest)
    to 9 (smallest)."""
    coded, dictionary = _dcl_options(literals, dictionary)
    status, packed = _ploxen.pack(_DCL, data, _level(level), coded, dictionary)
    _check(status)
    return packed


def lzs_pack(data: Buffer, level: int = 6) -> bytes:
    """Packs `data` as one LZS stream, levels 1 (fastest) to 9 (smallest)."""
    status, packed = _ploxen.pack(_LZS, data, _level(level), 0, 4096)
    _check(status)
    return packed


# ---- Incremental ----

class Unpacker:
    """Unpacks one stream given in pieces, like lzma.LZMADecompressor: call
    decompress() with each piece; memory stays bounded however long the
    stream. `format` is "dcl" or "lzs"."""

    def __init__(self, format: str = "dcl") -> None:
        if format not in _CODECS:
            raise ValueError(f"format must be 'dcl' or 'lzs', not {format!r}")
        self._inner = _ploxen.Unpacker(_CODECS[format])
        self._pending = memoryview(b"")  # input given and not yet taken
        self._taken = 0            # input bytes taken by the decoder
        # The decoder stages input ahead of what it has decoded, so the
        # bytes after a stream's end may have been taken over several
        # calls: the inputs they came in are kept, as (bytes, count taken
        # from its front), until more than the staging holds came after.
        self._recent: collections.deque[tuple[memoryview, int]] = collections.deque()
        self._recent_length = 0
        self._eof = False
        self._failed: Optional[int] = None  # the status of a damage found
        self._needs_input = True
        self._unused = b""

    def __copy__(self) -> "Unpacker":
        raise TypeError("an Unpacker can't be copied: it holds one stream's native decoder")

    __deepcopy__ = _refuse_deepcopy

    def __reduce__(self) -> Any:
        raise TypeError("an Unpacker can't be pickled")

    @property
    def eof(self) -> bool:
        """True once the stream's end marker has been reached."""
        return self._eof

    @property
    def unused_data(self) -> bytes:
        """The bytes given after the end of the stream."""
        return self._unused

    @property
    def needs_input(self) -> bool:
        """False while decompress() can give more output without new input."""
        return self._needs_input

    def decompress(self, data: Buffer, max_length: int = -1) -> bytes:
        """Gives the output the input so far makes, at most `max_length`
        bytes when it is not negative (the rest comes from later calls,
        which may pass b""). Raises Error for a damaged stream, with the
        bytes of this call decoded before the damage."""
        if self._eof:
            raise EOFError("the stream has already ended")
        if self._failed is not None:
            raise Error(self._failed, b"", "the stream was found damaged before")
        given = bytes(memoryview(data))  # a bytes-like object, as the one-shot functions take
        # Input not yet taken waits as a view: a call that takes a little of
        # much input costs what it takes, not a copy of the rest.
        pending = self._pending if not given else \
            memoryview(bytes(self._pending) + given if self._pending else given)
        # Output is asked for in pieces of a size the input suggests, never
        # more than max_length allows: max_length is a limit, not a size.
        piece = max(65536, 4 * len(pending))
        room = max_length if max_length >= 0 else -1
        pieces: list[bytes] = []
        while True:
            pending, finished, taken = self._step(pending, piece if room < 0 else min(room, piece), False, pieces)
            if room >= 0:
                room -= len(pieces[-1])
            if finished:
                break
            if room == 0 or not pieces[-1] and (not pending or not taken):
                self._pending = pending
                break
        result = b"".join(pieces)
        self._needs_input = not self._eof and not self._pending and (max_length < 0 or len(result) < max_length)
        return result

    def flush(self) -> bytes:
        """Ends the input: what is left of the stream is decoded; a stream
        that lacks its end marker raises Error (TRUNCATED_INPUT)."""
        if self._eof:
            return b""
        if self._failed is not None:
            raise Error(self._failed, b"", "the stream was found damaged before")
        pieces: list[bytes] = []
        pending = self._pending
        while True:
            pending, finished, _ = self._step(pending, 65536, True, pieces)
            if finished:
                return b"".join(pieces)

    def _step(self, pending: memoryview, room: int, last: bool,
              pieces: list[bytes]) -> tuple[memoryview, bool, int]:
        """One call into the decoder, its output appended to `pieces`: the
        input left, whether the stream finished, and the bytes taken. A
        damaged stream ends the object and raises Error with `pieces`."""
        status, taken, output, finished = self._inner.step(pending, room, last)
        if taken:
            self._took(pending, taken)
            pending = pending[taken:]
        pieces.append(output)
        if status != Status.OK:
            # A damaged stream never reached its end: eof stays False, and
            # the object takes nothing more.
            self._pending = memoryview(b"")
            self._failed = status
            self._needs_input = False
            raise Error(status, b"".join(pieces))
        if finished:
            self._finish(pending)
        return pending, finished, taken

    # More than the decoder stages at once (64 KiB).
    _KEPT = 1 << 17

    def _took(self, data: memoryview, count: int) -> None:
        """Notes that the first `count` bytes of `data` were taken."""
        self._taken += count
        self._recent.append((data, count))
        self._recent_length += count
        while self._recent_length - self._recent[0][1] >= self._KEPT:
            self._recent_length -= self._recent.popleft()[1]

    def _finish(self, pending: memoryview) -> None:
        # The totals say where the stream stopped; what was taken past that
        # is the start of the unused data.
        stopped = self._inner.totals()[0]
        ahead = self._taken - stopped
        tail: list[memoryview] = []
        for data, count in reversed(self._recent):
            if ahead <= 0:
                break
            tail.append(data[max(0, count - ahead):count])
            ahead -= count
        self._unused = b"".join(reversed(tail)) + bytes(pending)
        self._recent.clear()
        self._pending = memoryview(b"")
        self._eof = True
        self._needs_input = False


class Packer:
    """Packs one stream given in pieces, like zlib.compressobj: compress()
    each piece, then flush() once for the stream's end."""

    def __init__(self, format: str = "dcl", level: int = 6, literals: str = "plain",
                 dictionary: int = 4096) -> None:
        if format not in _CODECS:
            raise ValueError(f"format must be 'dcl' or 'lzs', not {format!r}")
        coded, dictionary = _dcl_options(literals, dictionary)
        self._inner = _ploxen.Packer(_CODECS[format], _level(level), coded, dictionary)
        self._flushed = False

    def __copy__(self) -> "Packer":
        raise TypeError("a Packer can't be copied: it holds one stream's native encoder")

    __deepcopy__ = _refuse_deepcopy

    def __reduce__(self) -> Any:
        raise TypeError("a Packer can't be pickled")

    def compress(self, data: Buffer) -> bytes:
        """Takes `data` and gives the packed bytes ready so far (some may
        wait for more input: flush() gives the rest)."""
        if self._flushed:
            raise ValueError("the stream has been flushed")
        return self._inner.step(data, False)

    def flush(self) -> bytes:
        """Ends the stream: gives every packed byte left, the end marker
        last. The packer takes nothing after it."""
        if self._flushed:
            raise ValueError("the stream has been flushed")
        self._flushed = True
        return self._inner.step(b"", True)


# ---- File objects ----

_READ_SIZE = 1 << 16


class _StreamReader(io.RawIOBase):
    """The unpacked stream as a raw stream, read by io.BufferedReader. It
    never raises in the middle of a read: damage found ends the stream, and
    the file object raises it once every byte decoded before it was given."""

    def __init__(self, file: IO[bytes], format: str) -> None:
        super().__init__()
        self._file = file
        self._format = format
        self._unpacker = Unpacker(format)
        self.damage: Optional[Error] = None   # what stopped the stream, once met
        self.trailing = False                 # bytes followed the end marker
        self.unused_data = b""
        self.reads = 0                        # calls, for the tests of how reads are buffered
        self._position = 0

    def readable(self) -> bool:
        return True

    def tell(self) -> int:
        return self._position

    def readinto(self, buffer: Any) -> int:
        self.reads += 1
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self._read(len(target))
            target[:len(data)] = data
        self._position += len(data)
        return len(data)

    def _read(self, size: int) -> bytes:
        unpacker = self._unpacker
        while not unpacker.eof and self.damage is None:
            try:
                if unpacker.needs_input:
                    chunk = self._file.read(_READ_SIZE)
                    data = unpacker.decompress(chunk, size) if chunk else unpacker.flush()
                else:
                    data = unpacker.decompress(b"", size)
            except Error as error:
                self.damage = error
                return error.produced
            if data:
                return data
        if unpacker.eof and not self.trailing and (unpacker.unused_data or self._file.read(1)):
            # Joined streams can't be told from data that follows an LZS
            # stream: the file ends at the first end marker, as
            # ploxen-stream's does, and says so.
            self.trailing = True
            self.unused_data = unpacker.unused_data
            warnings.warn("bytes follow the stream's end marker; they are not read (see unused_data)",
                          stacklevel=4)
        return b""

    def rewind(self) -> None:
        self._file.seek(0)
        self._position = 0
        self._unpacker = Unpacker(self._format)
        self.damage = None
        self.trailing = False
        self.unused_data = b""


class PloxenFile(io.BufferedIOBase):
    """A DCL or LZS stream as a file, from ploxen.open(), like lzma.LZMAFile:
    reading is buffered (read, read1, peek, readline and iteration cost what
    gzip's do), seek() works forward and, by reading again from the start,
    backward. Reading stops at the stream's end marker; bytes after it are
    not read (a warning says so; `unused_data` holds those taken with the
    last input). A damaged stream raises Error from the read that reaches
    the damage, with every byte decoded and not yet returned in `produced`;
    the file is then at its end."""

    def __init__(self, file: Union[PathLike, IO[bytes]], mode: str = "rb", *, format: str = "dcl",
                 level: int = 6, literals: str = "plain", dictionary: int = 4096) -> None:
        super().__init__()
        # What close() reads, set first: a refused call leaves an object
        # that the collector still closes.
        self._reading = True
        self._owned = False
        if mode not in ("r", "rb", "w", "wb", "x", "xb", "a", "ab"):
            raise ValueError(f"invalid mode: {mode!r}")
        # Every argument is checked before the file system is touched: a
        # refused call leaves an existing file as it was.
        if format not in _CODECS:
            raise ValueError(f"format must be 'dcl' or 'lzs', not {format!r}")
        _level(level)
        _dcl_options(literals, dictionary)
        self._reading = mode.startswith("r")
        self._mode = "rb" if self._reading else "wb"
        if isinstance(file, (str, bytes, os.PathLike)):
            self._file: IO[bytes] = builtins.open(file, mode if mode.endswith("b") else mode + "b")
            self._owned = True
        elif hasattr(file, "read" if self._reading else "write"):
            self._file = file
            self._owned = False
        else:
            raise TypeError("file must be a path or a file object")
        if self._reading:
            self._raw = _StreamReader(self._file, format)
            self._buffer = io.BufferedReader(self._raw, _READ_SIZE)
            self._damage_raised = False
        else:
            self._packer = Packer(format, level, literals, dictionary)
            self._written = 0

    @property
    def name(self) -> Any:
        """The file's name, as the file object underneath gives it."""
        return getattr(self._file, "name", None)

    @property
    def mode(self) -> str:
        return self._mode

    @property
    def unused_data(self) -> bytes:
        """Bytes taken after the stream's end marker (reading)."""
        return self._raw.unused_data if self._reading else b""

    def readable(self) -> bool:
        self._check_open()
        return self._reading

    def writable(self) -> bool:
        self._check_open()
        return not self._reading

    def seekable(self) -> bool:
        self._check_open()
        return self._reading and self._file.seekable()

    def _reader(self) -> io.BufferedReader:
        self._check_open()
        if not self._reading:
            raise io.UnsupportedOperation("not open for reading")
        return self._buffer

    def _ended(self, data: bytes, whole: bool) -> bytes:
        """`data` as read; when the read stopped at damage, the damage
        instead, carrying `data`."""
        damage = self._raw.damage
        if damage is not None and not self._damage_raised and not whole and not self._buffer.peek(1):
            self._damage_raised = True  # raised once; the file is at its end
            raise Error(damage.status, data, message=str(damage))
        return data

    def read(self, size: Optional[int] = -1) -> bytes:
        reader = self._reader()
        data = reader.read(-1 if size is None else size)
        return self._ended(data, size is not None and 0 <= size <= len(data))

    def read1(self, size: int = -1) -> bytes:
        reader = self._reader()
        data = reader.read1(size)
        return self._ended(data, bool(data))

    def readinto(self, buffer: Any) -> int:
        with memoryview(buffer) as view, view.cast("B") as target:
            data = self.read(len(target))
            target[:len(data)] = data
        return len(data)

    def peek(self, size: int = 0) -> bytes:
        return self._reader().peek(size)

    def readline(self, size: Optional[int] = -1) -> bytes:
        reader = self._reader()
        line = reader.readline(-1 if size is None else size)
        return self._ended(line, line.endswith(b"\n") or (size is not None and 0 <= size <= len(line)))

    def __iter__(self) -> Iterator[bytes]:
        return self

    def __next__(self) -> bytes:
        line = self.readline()
        if not line:
            raise StopIteration
        return line

    def write(self, data: Buffer) -> int:
        self._check_open()
        if self._reading:
            raise io.UnsupportedOperation("not open for writing")
        self._file.write(self._packer.compress(data))
        size = memoryview(data).nbytes
        self._written += size
        return size

    def tell(self) -> int:
        """The position in the unpacked stream: bytes read, or written."""
        self._check_open()
        return self._buffer.tell() if self._reading else self._written

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        """Moves in the unpacked stream: forward by reading on, backward by
        reading again from the start (the file underneath must seek)."""
        reader = self._reader()
        if not self._file.seekable():
            raise io.UnsupportedOperation("the file underneath can't seek")
        position = reader.tell()
        if whence == io.SEEK_CUR:
            offset += position
        elif whence == io.SEEK_END:
            while reader.read(_READ_SIZE):
                pass
            offset += reader.tell()
            position = reader.tell()
        elif whence != io.SEEK_SET:
            raise ValueError(f"invalid whence: {whence!r}")
        offset = max(offset, 0)
        if offset < position:
            self._buffer.detach()  # the old buffer lets go of the raw stream without closing it
            self._raw.rewind()
            self._buffer = io.BufferedReader(self._raw, _READ_SIZE)
            self._damage_raised = False
            position = 0
        while position < offset:
            skipped = self._buffer.read(min(offset - position, _READ_SIZE))
            if not skipped:
                break
            position += len(skipped)
        return position

    def _check_open(self) -> None:
        if self.closed:
            raise ValueError("I/O operation on closed file")

    def close(self) -> None:
        if self.closed:
            return
        try:
            if not self._reading:
                self._file.write(self._packer.flush())
        finally:
            if self._owned:
                self._file.close()
            super().close()


@overload
def open(file: Union[PathLike, IO[bytes]], mode: _BinaryMode = "rb", *, format: str = "dcl", level: int = 6,
         literals: str = "plain", dictionary: int = 4096, encoding: None = None, errors: None = None,
         newline: None = None) -> PloxenFile: ...


@overload
def open(file: Union[PathLike, IO[bytes]], mode: _TextMode, *, format: str = "dcl", level: int = 6,
         literals: str = "plain", dictionary: int = 4096, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> io.TextIOWrapper: ...


@overload
def open(file: Union[PathLike, IO[bytes]], mode: str, *, format: str = "dcl", level: int = 6,
         literals: str = "plain", dictionary: int = 4096, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> Union[PloxenFile, io.TextIOWrapper]: ...


def open(file: Union[PathLike, IO[bytes]], mode: str = "rb", *, format: str = "dcl", level: int = 6,
         literals: str = "plain", dictionary: int = 4096, encoding: Optional[str] = None,
         errors: Optional[str] = None, newline: Optional[str] = None) -> Union[PloxenFile, io.TextIOWrapper]:
    """Opens a DCL or LZS stream as a file, like lzma.open: "rb" or "wb"
    (or "rt", "wt" for text through io.TextIOWrapper)."""
    if "t" in mode:
        binary = PloxenFile(file, mode.replace("t", "b"), format=format, level=level, literals=literals,
                            dictionary=dictionary)
        return io.TextIOWrapper(cast(IO[bytes], binary), encoding, errors, newline)
    for name, value in (("encoding", encoding), ("errors", errors), ("newline", newline)):
        if value is not None:
            raise ValueError(f"argument '{name}' not supported in binary mode")
    return PloxenFile(file, mode, format=format, level=level, literals=literals, dictionary=dictionary)


# ---- Archives ----

class Layout(NamedTuple):
    map_format: int        # 1 or 32
    volume_format: int     # 1 or 32
    unpacking: str         # "dcl" or "lzs"
    map_format_detected: bool
    entry_length: int      # bytes of a map entry: 5 or 6
    volume_name: str
    has_volume: bool


class Directory(NamedTuple):
    type: int
    type_name: Optional[str]
    offset: int
    length: int
    first_entry: int
    entry_count: int
    hole_bytes: int


class Entry(NamedTuple):
    position: int           # its place in map order, from 0 (the program's listing counts from 1)
    type: int               # the directory's type byte
    type_name: Optional[str]
    extension: Optional[str]
    id: int
    volume_offset: int
    directory: int

    @property
    def file_name(self) -> str:
        """The name the program saves the entry under, "<id>.<extension>"."""
        return f"{self.id}.{self.extension}" if self.extension else f"{self.id}.x{self.type:02x}"


class EntryHeader(NamedTuple):
    packed_size: int
    unpacked_size: int
    packed_to_read: int
    decoded: bool
    volume_short: bool


def _document(cls: type, **fields: str) -> None:
    """Gives a named tuple's fields their words, in place of "Alias for
    field number N"."""
    for name, text in fields.items():
        getattr(cls, name).__doc__ = text


_document(Layout, map_format="The map's format: 1 (5-byte entries) or 32 (6-byte entries).",
          volume_format="The volume's format: 1 (9-byte headers) or 32 (13-byte headers).",
          unpacking='How packed entries are unpacked: "dcl" or "lzs".',
          map_format_detected="Whether the map format came from the archive (detected or judged), not the caller.",
          entry_length="Bytes of a map entry: 5 or 6.",
          volume_name="The volume's path as opened or tried (\"\" for bytes).",
          has_volume="Whether a volume could be opened.")
_document(Directory, type="The type byte, top bit included.", type_name="The type's name, or None.",
          offset="Where the directory starts in the map.", length="Its bytes.",
          first_entry="The position of its first entry.", entry_count="The whole entries it holds.",
          hole_bytes="Bytes of its length that hold no whole entry.")
_document(Entry, position="Its place in map order, from 0 (the program's listing counts from 1).",
          type="Its directory's type byte.", type_name="The type's name, or None.",
          extension="The type's three-letter extension, or None.", id="Its id.",
          volume_offset="Where its header starts in the volume.", directory="Its directory's index.")
_document(EntryHeader, packed_size="Packed bytes, as its header gives them.",
          unpacked_size="Unpacked bytes, as its header gives them.",
          packed_to_read="Packed bytes reading it takes from the volume.",
          decoded="Whether it goes through the decoder (else it is copied).",
          volume_short="Whether the volume holds less than its header and the bytes it uses.")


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


_MAP_FAULTS = {
    1: "it is larger than a map's offsets can reach",
    2: "its directory table has no end marker",
    3: "a directory starts inside the directory table",
    4: "its directories are out of order",
    5: "a directory starts past the end of the file",
}

_VERDICTS = {0: "clean", 1: "not-a-map", 2: "no-volume", 3: "entries-past-volume", 4: "headers-wrong",
             5: "decodes-fail", 6: "undecided", 7: "other-layout"}


class Judgement(NamedTuple):
    """Why an archive was opened with its settings: what the chosen settings
    read on a sample of its entries. `verdict` is "clean", or says what is
    wrong even under the best settings: "not-a-map", "no-volume",
    "entries-past-volume" (a volume cut short or another archive's),
    "headers-wrong", "decodes-fail", "undecided" (DCL and LZS read the
    sample alike) or "other-layout" (every entry inside the volume, yet
    most headers fit no volume format)."""
    verdict: str
    reason: str            # the verdict in words
    volume: Optional[str]  # the volume chosen among the candidates (its path; None for bytes)
    entries: int           # entries the map lists
    sampled: int           # entries whose place and header were checked
    past_volume: int       # of them, starting past the volume's end
    wrong_headers: int     # of them, with headers that can't be right
    decodes_tried: int     # packed entries decoded
    decodes_failed: int    # of them, failing or of another size
    furthest: int          # the furthest volume byte the sampled entries reach
    volume_size: int
    read_clean: int = 0    # sampled entries inside the volume that read clean

    @property
    def clean(self) -> bool:
        return self.verdict == "clean"


_document(Judgement, verdict='"clean", or what is wrong even under the best settings.',
          reason="The verdict in words, with its counts.",
          volume="The volume chosen among the candidates (its path; None for bytes).",
          entries="Entries the map lists.", sampled="Entries whose place and header were checked.",
          past_volume="Of them, starting past the volume's end.",
          wrong_headers="Of them, with headers that can't be right for the volume format.",
          decodes_tried="Packed entries decoded.", decodes_failed="Of them, failing or of another size.",
          furthest="The furthest volume byte the sampled entries reach.",
          volume_size="The chosen volume's size.",
          read_clean="Sampled entries inside the volume whose header fits and that, if unpacked, came out whole.")


def _settings_words(map_format: int, volume_format: int, codec: int) -> str:
    """Settings as the arguments that give them."""
    return (f'map_format={map_format}, volume_format={volume_format}, '
            f'unpacking="{"dcl" if codec == _DCL else "lzs"}"')


def _reason(verdict: int, detail: int, counts: tuple[int, ...], volume_size: int, given: bool,
            settings: tuple[int, int, int]) -> str:
    entries, sampled, past, wrong, tried, failed, furthest, read_clean = counts
    under = "the settings given" if given else "any setting"
    if verdict == 0:
        return (f"{sampled} of {entries} entries checked, {tried} unpacked: all read clean"
                if past + wrong + failed == 0 else
                f"{read_clean} of {sampled} entries checked and {tried - failed} of {tried} unpacked "
                "read clean; the others are damaged")
    if verdict == -1:
        return "the map is empty: is it the right file?"
    if verdict == 1:
        return (f"the map does not look like a resource map ({_MAP_FAULTS.get(detail, 'its layout is wrong')}): "
                "is it the volume, or another file?")
    if verdict == 2:
        return "no volume could be read"
    if verdict == 3:
        if read_clean:
            return (f"the volume ends at byte {volume_size}: {read_clean} of the {sampled} entries checked lie "
                    f"inside it and read clean with {_settings_words(*settings)}, and the map points up to byte "
                    f"{furthest}: the volume is cut short or belongs to another archive")
        return (f"the map points up to byte {furthest} of a volume that holds {volume_size}: the volume is cut "
                "short or belongs to another archive, and no setting reads it")
    if verdict == 4:
        return (f"{wrong} of {sampled} entries checked have headers that can't be right under {under}: the "
                "volume is damaged or belongs to another archive")
    if verdict == 6:
        return (f"DCL and LZS both unpack the {tried} packed entries checked: the sample can't tell them apart, "
                f"and {_settings_words(*settings)} was taken; a volume with more packed entries would tell")
    if verdict == 7:
        return (f"every entry lies inside the volume, yet {wrong} of the {sampled} entries checked have headers "
                "that fit no volume format: an archive of a layout ploxen does not read, or a volume of another "
                "archive")
    return f"{failed} of {tried} packed entries unpack badly under {under}: the volume is damaged"


def _one_file(map_path: Optional[str], map_bytes: Optional[Buffer], candidates: list[Any], chosen: int) -> bool:
    """Whether the chosen volume is the map itself."""
    if chosen < 0:
        return False
    volume = candidates[chosen]
    if map_path is not None:
        try:
            return os.path.samefile(map_path, volume)
        except OSError:
            return False
    if map_bytes is None:
        return False
    # The bytes compared where they lie, without copies.
    return map_bytes is volume or memoryview(map_bytes).cast("B") == memoryview(volume).cast("B")


_MOST_CANDIDATES = 16


def _volume_candidates(map_path: str) -> list[str]:
    """The files beside the map that may be its volume: the generations'
    default names, then names ending in a dot and three digits."""
    folder = os.path.dirname(map_path) or "."
    names = [n for n in ("resource.000", "reszeb.000") if os.path.isfile(os.path.join(folder, n))]
    try:
        listed = sorted(os.listdir(folder))
    except OSError:
        listed = []
    for name in listed:
        if len(name) > 4 and name[-4] == "." and name[-3:].isdigit() and name not in names and \
                os.path.isfile(os.path.join(folder, name)):
            names.append(name)
    return [os.path.join(folder, n) for n in names[:_MOST_CANDIDATES]]


_JUDGE_ALWAYS = 1
_JUDGE_BESIDE_MAP = 2
_PROPOSE_SETTINGS = 1
_PROPOSE_SWAPPED = 2
_RULES = {1: "not-a-map", 2: "map-entry-size", 3: "volume-empty", 4: "entries-past-volume", 5: "volume-format",
          6: "unpacking"}


def _rule_words(rule: int, detail: int, suggested: int, count: int, of: int, layout: "Layout") -> str:
    """What the rules saw of the archive's reading, naming the argument
    they point to."""
    if rule == 2:
        return (f"the map's directories hold whole {detail}-byte entries, not {layout.entry_length}-byte ones: it "
                f"looks like map_format={suggested}")
    if rule == 3:
        return "the volume is empty: is it the right file?"
    if rule == 4:
        return f"{count} of the {of} entries point past the end of the volume"
    if rule == 5:
        return (f"{count} of the {of} entries read have headers that cannot be right for "
                f"volume_format={layout.volume_format}")
    return f"{count} of the {of} packed entries did not unpack cleanly as {layout.unpacking.upper()}"


def _reading_words(archive: "Archive", found: list[Any]) -> list[str]:
    """The library's one judgement of how the archive read, in the
    package's words: the arguments to give where some read it."""
    (map_format, volume_format, codec, chosen, verdict, detail, volume_size, *rest) = found
    counts, (rule, rule_detail, suggested, rule_count, rule_of, judged, proposal, candidates, map_path,
             volume_path) = tuple(rest[:8]), rest[8:]
    entries, sampled, past, wrong, tried, failed, furthest, read_clean = counts
    settings = _settings_words(map_format, volume_format, codec)
    figures = (f"{read_clean} of {sampled} entries checked and {tried - failed} of {tried} unpacked read clean "
               f"with {settings}")
    if rule == 1:
        said = [archive.judgement.reason if archive.judgement is not None else _reason(
            -1 if archive._map_empty else 1, rule_detail, tuple(counts), volume_size, False,
            (map_format, volume_format, codec))]
        if proposal == _PROPOSE_SWAPPED:
            said.append(f"{os.path.basename(volume_path)!r} reads as the volume of {os.path.basename(map_path)!r}: "
                        f"{figures}: give Archive({map_path!r}, {volume_path!r})")
        return said
    said = []
    if rule == 7:
        said.append("the map and the volume are one file: the volume is the archive's other file")
        rule = 0
    if proposal == _PROPOSE_SETTINGS:
        lead = _rule_words(rule, rule_detail, suggested, rule_count, rule_of, archive.layout) + ": " if rule else ""
        volume = (f"{volume_path!r}, " if volume_path and volume_path != archive.layout.volume_name else "")
        if verdict == 3:
            figures = (f"the volume ends at byte {volume_size}: {read_clean} of the {sampled} entries checked lie "
                       f"inside it and read clean with {settings}")
        elif verdict in (4, 5):
            figures = "some entries read badly under every setting (the volume is damaged), and " + figures
        return said + [f"{lead}{figures}: give Archive(map, {volume}{settings})"]
    if said:
        return said
    if judged and verdict == 2 and rule:
        # No volume to judge by: the rule alone, which nothing judged has left.
        return [_rule_words(rule, rule_detail, suggested, rule_count, rule_of, archive.layout)]
    if judged and verdict == 2:
        return ["no volume could be read: the map is listed only; give the volume to read its entries"]
    if verdict in (0, 6):
        return []
    return [_reason(verdict, detail, tuple(counts), volume_size, False, (map_format, volume_format, codec))]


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
        return _reading_words(self, found)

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


# ---- DBF files with imploded records ----

def dbc_to_dbf(data_or_path: Union[PathLike, Buffer]) -> bytes:
    """Turns a DBF file whose records are imploded (.dbc) into a plain DBF:
    its header is kept, the 4 bytes after it dropped, the records exploded
    and checked against the header's record count and length (an end-of-file
    byte 0x1A may follow them). Raises Error for a damaged file, with the
    bytes made so far in `produced`."""
    if isinstance(data_or_path, (str, os.PathLike)):
        with builtins.open(data_or_path, "rb") as f:
            data = f.read()
    else:
        data = bytes(data_or_path)
    if len(data) < 12:
        raise Error(Status.TRUNCATED_INPUT, b"", "the DBC file ends inside its DBF header")
    records = int.from_bytes(data[4:8], "little")
    header_length = int.from_bytes(data[8:10], "little")
    record_length = int.from_bytes(data[10:12], "little")
    if header_length < 32:
        raise Error(Status.INVALID_ARGUMENT, b"", f"its header length is {header_length}, less than a DBF header's 32")
    if len(data) < header_length + 4:
        raise Error(Status.TRUNCATED_INPUT, data[:header_length], "the DBC file ends before its records")
    header = data[:header_length]
    expected = records * record_length
    records_start = memoryview(data)[header_length + 4:]
    if _not_dcl(records_start) is not None:
        plain = len(data) - header_length in (expected, expected + 1)
        raise Error(Status.DICTIONARY_SIZE_OUT_OF_RANGE, b"", message=(
            "it is already a plain DBF: its records follow its header unpacked" if plain else
            "it is no DBC file: no DCL stream follows its header and the 4 bytes after it"))
    status, body, _ = _ploxen.decode(_DCL, records_start, expected + 1)
    _check(status, header + body, "the records")
    if len(body) != expected and not (len(body) == expected + 1 and body[-1:] == b"\x1a"):
        raise Error(Status.SIZE_MISMATCH, header + body,
                    f"its records decode to {len(body)} bytes, where {records} of {record_length} make {expected}")
    return header + body
