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

from . import _ploxen
from ._archive import Archive, Entries, type_extension, type_name
from ._codecs import Packer, Unpacker, explode, implode, lzs_pack, lzs_unpack
from ._dbf import dbc_to_dbf
from ._errors import Error, Status, _rebuild_error
from ._files import PloxenFile, open
from ._judgement import Judgement
from ._records import Directory, Entry, EntryHeader, Layout

__all__ = [
    "Status", "Error", "explode", "implode", "lzs_unpack", "lzs_pack", "Unpacker", "Packer", "PloxenFile",
    "open", "Archive", "Directory", "Entry", "Entries", "Judgement", "EntryHeader", "Layout", "dbc_to_dbf", "library_version",
    "type_name", "type_extension",
]

library_version: str = _ploxen.version()[0]
"""The version of the libploxen this package carries."""
__version__ = library_version  # built from the same sources, with the same version

# The public names are the package's own, wherever their code lives: so
# they print, pickle and document as ploxen's, as they did when the package
# was one module. Errors pickled then name ploxen._rebuild_error.
for _name in __all__:
    _value = globals()[_name]
    if isinstance(_value, type) or callable(_value):
        _value.__module__ = __name__
_rebuild_error.__module__ = __name__
del _name, _value
