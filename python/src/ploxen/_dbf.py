# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""DBF files whose records are imploded (.dbc), turned into plain DBF."""
from __future__ import annotations

import builtins
import os
from typing import Union

from . import _ploxen
from ._codecs import _not_dcl
from ._common import _DCL, Buffer, PathLike
from ._errors import Error, Status, _check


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
