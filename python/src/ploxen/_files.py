# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""File objects over packed streams (ploxen.open), as lzma.open gives:
read, written, iterated by line, in binary or text mode."""
from __future__ import annotations

import builtins
import io
import os
import warnings
from typing import IO, Any, Optional, Union, cast, overload

from ._codecs import Packer, Unpacker, _dcl_options, _level
from ._common import _CODECS, _BinaryMode, _TextMode, Buffer, PathLike
from ._errors import Error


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
        self._lines_open = False  # open for reading, so that readline() may take its short way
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
            self._lines_open = True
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
        # A whole line from an open file being read, the common case, costs
        # one call to the buffer, as gzip's does: nothing to check for
        # damage, since the stream went on past the line.
        if self._lines_open and (size is None or size < 0):
            line = self._buffer.readline()
            if line[-1:] == b"\n":
                return line
            return self._ended(line, False)
        reader = self._reader()
        line = reader.readline(-1 if size is None else size)
        return self._ended(line, line.endswith(b"\n") or (size is not None and 0 <= size <= len(line)))

    # Iteration is io.IOBase's: it checks the file is open, then calls
    # readline() for each line.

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
        self._lines_open = False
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
