# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Why an archive was opened with its settings (Judgement), and the
library's judgements in the package's words: settings as the arguments
that give them."""
from __future__ import annotations

import os
from typing import Any, NamedTuple, Optional

from ._common import _DCL, Buffer, _document
from ._records import Layout


_MAP_FAULTS = {
    1: "it is larger than a map's offsets can reach",
    2: "its directory table has no end marker",
    3: "a directory starts inside the directory table",
    4: "its directories are out of order",
    5: "a directory starts past the end of the file",
}

_VERDICTS = {0: "clean", 1: "not-a-map", 2: "no-volume", 3: "entries-past-volume", 4: "headers-wrong",
             5: "decodes-fail", 6: "undecided", 7: "other-layout"}


class Judgement(NamedTuple):
    """Why an archive was opened with its settings: what the chosen settings
    read on a sample of its entries. `verdict` is "clean", or says what is
    wrong even under the best settings: "not-a-map", "no-volume",
    "entries-past-volume" (a volume cut short or another archive's),
    "headers-wrong", "decodes-fail", "undecided" (DCL and LZS read the
    sample alike) or "other-layout" (every entry inside the volume, yet
    most headers fit no volume format)."""
    verdict: str
    reason: str            # the verdict in words
    volume: Optional[str]  # the volume chosen among the candidates (its path; None for bytes)
    entries: int           # entries the map lists
    sampled: int           # entries whose place and header were checked
    past_volume: int       # of them, starting past the volume's end
    wrong_headers: int     # of them, with headers that can't be right
    decodes_tried: int     # packed entries decoded
    decodes_failed: int    # of them, failing or of another size
    furthest: int          # the furthest volume byte the sampled entries reach
    volume_size: int
    read_clean: int = 0    # sampled entries inside the volume that read clean

    @property
    def clean(self) -> bool:
        return self.verdict == "clean"


_document(Judgement, verdict='"clean", or what is wrong even under the best settings.',
          reason="The verdict in words, with its counts.",
          volume="The volume chosen among the candidates (its path; None for bytes).",
          entries="Entries the map lists.", sampled="Entries whose place and header were checked.",
          past_volume="Of them, starting past the volume's end.",
          wrong_headers="Of them, with headers that can't be right for the volume format.",
          decodes_tried="Packed entries decoded.", decodes_failed="Of them, failing or of another size.",
          furthest="The furthest volume byte the sampled entries reach.",
          volume_size="The chosen volume's size.",
          read_clean="Sampled entries inside the volume whose header fits and that, if unpacked, came out whole.")


def _settings_words(map_format: int, volume_format: int, codec: int) -> str:
    """Settings as the arguments that give them."""
    return (f'map_format={map_format}, volume_format={volume_format}, '
            f'unpacking="{"dcl" if codec == _DCL else "lzs"}"')


def _reason(verdict: int, detail: int, counts: tuple[int, ...], volume_size: int, given: bool,
            settings: tuple[int, int, int]) -> str:
    entries, sampled, past, wrong, tried, failed, furthest, read_clean = counts
    under = "the settings given" if given else "any setting"
    if verdict == 0:
        return (f"{sampled} of {entries} entries checked, {tried} unpacked: all read clean"
                if past + wrong + failed == 0 else
                f"{read_clean} of {sampled} entries checked and {tried - failed} of {tried} unpacked "
                "read clean; the others are damaged")
    if verdict == -1:
        return "the map is empty: is it the right file?"
    if verdict == 1:
        return (f"the map does not look like a resource map ({_MAP_FAULTS.get(detail, 'its layout is wrong')}): "
                "is it the volume, or another file?")
    if verdict == 2:
        return "no volume could be read"
    if verdict == 3:
        if read_clean:
            return (f"the volume ends at byte {volume_size}: {read_clean} of the {sampled} entries checked lie "
                    f"inside it and read clean with {_settings_words(*settings)}, and the map points up to byte "
                    f"{furthest}: the volume is cut short or belongs to another archive")
        return (f"the map points up to byte {furthest} of a volume that holds {volume_size}: the volume is cut "
                "short or belongs to another archive, and no setting reads it")
    if verdict == 4:
        return (f"{wrong} of {sampled} entries checked have headers that can't be right under {under}: the "
                "volume is damaged or belongs to another archive")
    if verdict == 6:
        return (f"DCL and LZS both unpack the {tried} packed entries checked: the sample can't tell them apart, "
                f"and {_settings_words(*settings)} was taken; a volume with more packed entries would tell")
    if verdict == 7:
        return (f"every entry lies inside the volume, yet {wrong} of the {sampled} entries checked have headers "
                "that fit no volume format: an archive of a layout ploxen does not read, or a volume of another "
                "archive")
    return f"{failed} of {tried} packed entries unpack badly under {under}: the volume is damaged"


def _one_file(map_path: Optional[str], map_bytes: Optional[Buffer], candidates: list[Any], chosen: int) -> bool:
    """Whether the chosen volume is the map itself."""
    if chosen < 0:
        return False
    volume = candidates[chosen]
    if map_path is not None:
        try:
            return os.path.samefile(map_path, volume)
        except OSError:
            return False
    if map_bytes is None:
        return False
    # The bytes compared where they lie, without copies.
    return map_bytes is volume or memoryview(map_bytes).cast("B") == memoryview(volume).cast("B")


_MOST_CANDIDATES = 16


def _volume_candidates(map_path: str) -> list[str]:
    """The files beside the map that may be its volume: the generations'
    default names, then names ending in a dot and three digits."""
    folder = os.path.dirname(map_path) or "."
    names = [n for n in ("resource.000", "reszeb.000") if os.path.isfile(os.path.join(folder, n))]
    try:
        listed = sorted(os.listdir(folder))
    except OSError:
        listed = []
    for name in listed:
        if len(name) > 4 and name[-4] == "." and name[-3:].isdigit() and name not in names and \
                os.path.isfile(os.path.join(folder, name)):
            names.append(name)
    return [os.path.join(folder, n) for n in names[:_MOST_CANDIDATES]]


_JUDGE_ALWAYS = 1
_JUDGE_BESIDE_MAP = 2
_PROPOSE_SETTINGS = 1
_PROPOSE_SWAPPED = 2


def _rule_words(rule: int, detail: int, suggested: int, count: int, of: int, layout: Layout) -> str:
    """What the rules saw of the archive's reading, naming the argument
    they point to."""
    if rule == 2:
        return (f"the map's directories hold whole {detail}-byte entries, not {layout.entry_length}-byte ones: it "
                f"looks like map_format={suggested}")
    if rule == 3:
        return "the volume is empty: is it the right file?"
    if rule == 4:
        return f"{count} of the {of} entries point past the end of the volume"
    if rule == 5:
        return (f"{count} of the {of} entries read have headers that cannot be right for "
                f"volume_format={layout.volume_format}")
    return f"{count} of the {of} packed entries did not unpack cleanly as {layout.unpacking.upper()}"


def _reading_words(opened: Optional[Judgement], map_empty: bool, layout: Layout, found: list[Any]) -> list[str]:
    """The library's one judgement of how the archive read, in the
    package's words: the arguments to give where some read it. `opened` is
    the judgement the archive was opened by, if any."""
    (map_format, volume_format, codec, chosen, verdict, detail, volume_size, *rest) = found
    counts, (rule, rule_detail, suggested, rule_count, rule_of, judged, proposal, candidates, map_path,
             volume_path) = tuple(rest[:8]), rest[8:]
    entries, sampled, past, wrong, tried, failed, furthest, read_clean = counts
    settings = _settings_words(map_format, volume_format, codec)
    figures = (f"{read_clean} of {sampled} entries checked and {tried - failed} of {tried} unpacked read clean "
               f"with {settings}")
    if rule == 1:
        said = [opened.reason if opened is not None else _reason(
            -1 if map_empty else 1, rule_detail, tuple(counts), volume_size, False,
            (map_format, volume_format, codec))]
        if proposal == _PROPOSE_SWAPPED:
            said.append(f"{os.path.basename(volume_path)!r} reads as the volume of {os.path.basename(map_path)!r}: "
                        f"{figures}: give Archive({map_path!r}, {volume_path!r})")
        return said
    said = []
    if rule == 7:
        said.append("the map and the volume are one file: the volume is the archive's other file")
        rule = 0
    if proposal == _PROPOSE_SETTINGS:
        lead = _rule_words(rule, rule_detail, suggested, rule_count, rule_of, layout) + ": " if rule else ""
        volume = (f"{volume_path!r}, " if volume_path and volume_path != layout.volume_name else "")
        if verdict == 3:
            figures = (f"the volume ends at byte {volume_size}: {read_clean} of the {sampled} entries checked lie "
                       f"inside it and read clean with {settings}")
        elif verdict in (4, 5):
            figures = "some entries read badly under every setting (the volume is damaged), and " + figures
        return said + [f"{lead}{figures}: give Archive(map, {volume}{settings})"]
    if said:
        return said
    if judged and verdict == 2 and rule:
        # No volume to judge by: the rule alone, which nothing judged has left.
        return [_rule_words(rule, rule_detail, suggested, rule_count, rule_of, layout)]
    if judged and verdict == 2:
        return ["no volume could be read: the map is listed only; give the volume to read its entries"]
    if verdict in (0, 6):
        return []
    return [_reason(verdict, detail, tuple(counts), volume_size, False, (map_format, volume_format, codec))]
