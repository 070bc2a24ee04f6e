# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
import os
import random

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, "samples")


def text_bytes(size, seed=1):
    """Text with repeats, as resources and data sets hold."""
    rng = random.Random(seed)
    words = [b"the", b"archive", b"resource", b"volume", b"map", b"entry", b"packed", b"stream", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def binary_bytes(size, seed=2):
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        run = rng.randrange(1, 40)
        out += bytes([rng.randrange(256)]) * run if rng.random() < 0.3 else rng.randbytes(run)
    return bytes(out[:size])


@pytest.fixture
def samples():
    return SAMPLES
