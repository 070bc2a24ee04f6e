# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""A user's script that type-checks under mypy --strict: every mode of
ploxen.open, and buffers of every kind."""
import array
import io
import mmap

import ploxen


def main() -> None:
    with ploxen.open("data.imp", "wb", level=9) as packed:
        packed.write(b"bytes")
        packed.write(array.array("B", [1, 2, 3]))
    with ploxen.open("data.imp") as binary:
        first: bytes = binary.read(5)
        binary.peek(1)
        for line in binary:
            print(line.hex(), first)
    with ploxen.open("data.imp", "rt", encoding="utf-8") as text:
        words: str = text.read()
        print(words.upper())
    with ploxen.open("notes.imp", "wt", literals="coded", encoding="utf-8") as out:
        out.write("text\n")
    with mmap.mmap(-1, 16) as mapped:
        ploxen.explode(mapped)
    ploxen.lzs_unpack(memoryview(b"\x00"))
    stream: io.TextIOWrapper = ploxen.open("data.imp", "rt")
    stream.close()


if __name__ == "__main__":
    main()
