# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""What the package's modules share: the buffer and path types its calls
take, and the codecs' numbers as the C interface gives them."""
from __future__ import annotations

import os
from typing import TYPE_CHECKING, Literal, Union

if TYPE_CHECKING:
    # Any object with the buffer protocol (bytes, bytearray, memoryview,
    # array.array, mmap.mmap), as the standard library's codecs take.
    from _typeshed import ReadableBuffer as Buffer  # noqa: F401 (re-exported)
else:
    Buffer = Union[bytes, bytearray, memoryview]
PathLike = Union[str, "os.PathLike[str]"]
__all__ = ["Buffer", "PathLike", "_BinaryMode", "_TextMode", "_LZS", "_DCL", "_CODECS", "_document"]
_BinaryMode = Literal["r", "rb", "w", "wb", "x", "xb", "a", "ab"]
_TextMode = Literal["rt", "wt", "xt", "at"]

_LZS = 1
_DCL = 2
_CODECS = {"lzs": _LZS, "dcl": _DCL}


def _document(cls: type, **fields: str) -> None:
    """Gives a named tuple's fields their words, in place of "Alias for
    field number N"."""
    for name, text in fields.items():
        getattr(cls, name).__doc__ = text
