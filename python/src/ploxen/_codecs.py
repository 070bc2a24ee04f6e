# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""The codecs: one-shot functions, as zlib's, and incremental objects
(Unpacker, Packer), as zlib's decompress and compress objects."""
from __future__ import annotations

import collections
from typing import Any, Optional

from . import _ploxen
from ._common import _CODECS, _DCL, _LZS, Buffer
from ._errors import Error, Status, _check, _refuse_deepcopy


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
