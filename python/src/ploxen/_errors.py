# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""The library's outcomes (Status) and the one exception every call raises
(Error), which crosses a process pool whole."""
from __future__ import annotations

import enum
from typing import Any, Optional

from . import _ploxen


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
