# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""What an archive lists and reads, as named tuples: its layout, its
directories, its entries and an entry's header."""
from __future__ import annotations

from typing import NamedTuple, Optional

from ._common import _document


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
