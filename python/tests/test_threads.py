import os
import threading

import ploxen
from conftest import SAMPLES, binary_bytes, text_bytes


def test_one_archive_and_streams_from_four_threads():
    archive = ploxen.Archive(os.path.join(SAMPLES, "gen1", "resource.map"))
    streams = [ploxen.implode(text_bytes(200000, seed)) for seed in range(4)] + \
              [ploxen.lzs_pack(binary_bytes(200000, seed)) for seed in range(4)]
    expected_entries = [archive.read(e) for e in archive]
    expected_streams = [ploxen.explode(s) for s in streams[:4]] + [ploxen.lzs_unpack(s) for s in streams[4:]]
    results = {}

    def work(t):
        got = []
        for rounds in range(5):
            got.append([archive.read(e) for e in archive])
            got.append([ploxen.explode(s) for s in streams[:4]] + [ploxen.lzs_unpack(s) for s in streams[4:]])
        results[t] = got

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 4
    for got in results.values():
        assert got[0::2] == [expected_entries] * 5
        assert got[1::2] == [expected_streams] * 5
