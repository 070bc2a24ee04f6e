// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Judging a reading: whether an open archive read right under its
// settings, and if not, which settings, volume or map read it. The rules
// speak first, from what the reading already showed; the sample is judged
// only when they, a failed entry or a missing volume call for it, so that
// a sound reading reads no volume byte more and lists no folder. Every
// face words this one answer: none composes its own from the parts.
#include <algorithm>
#include <cstring>

#include "archive/archive_state.h"

namespace ploxen::core {
namespace {

// The longest file name looked at beside the map.
constexpr size_t kNameRoom = 256;

// Copies `text` into a judgement's path, or leaves it empty where it does
// not fit.
void setPath(char (&path)[kJudgedPathRoom], const char* folder, size_t folderLength, const char* name) {
    const size_t nameLength = std::strlen(name);
    path[0] = '\0';
    if (folderLength + nameLength + 1 > kJudgedPathRoom) return;
    std::memcpy(path, folder, folderLength);
    std::memcpy(path + folderLength, name, nameLength + 1);
}

// The volumes to try: the archive's own first, then, if asked, the files
// beside the map that may be it, each file once and never the map itself.
struct Candidates {
    Block<char> paths;  // kMostCandidates paths of kJudgedPathRoom bytes, for the files found beside the map
    JudgedVolume volumes[kMostCandidates];
    platform::FileIdentity identities[kMostCandidates];
    size_t count = 0;
};

// Adds the file at folder + name when it is a regular file, not the map
// and not a candidate already.
void addFile(const Archive& archive, Candidates& candidates, const char* folder, size_t folderLength,
             const char* name) {
    if (candidates.count >= kMostCandidates) return;
    char path[kJudgedPathRoom];
    setPath(path, folder, folderLength, name);
    if (path[0] == '\0') return;
    platform::InputFile file;
    if (!platform::openRegularFileForReading(path, file)) return;
    const platform::FileIdentity identity = platform::identityOf(file);
    platform::closeFile(file);
    if (identity == archive.mapIdentity) return;
    for (size_t k = 0; k < candidates.count; ++k)
        if (identity == candidates.identities[k]) return;
    char* slot = candidates.paths.data() + candidates.count * kJudgedPathRoom;
    std::memcpy(slot, path, std::strlen(path) + 1);
    candidates.volumes[candidates.count].path = slot;
    candidates.identities[candidates.count] = identity;
    ++candidates.count;
}

// A name a volume often has: a dot and three digits at its end.
bool numberedName(const char* name) {
    const size_t length = std::strlen(name);
    if (length <= 4 || name[length - 4] != '.') return false;
    for (size_t at = length - 3; at < length; ++at)
        if (name[at] < '0' || name[at] > '9') return false;
    return true;
}

// The files beside the map: the generations' default names, then names
// that end in a dot and three digits, in the order of their bytes.
void addBesideMap(const Archive& archive, Candidates& candidates) {
    const char* mapPath = archive.mapPath.data();
    const size_t folderLength = folderLengthOf(mapPath);
    for (const int32_t generation : {kFormat1, kFormat32})
        addFile(archive, candidates, mapPath, folderLength, defaultVolumeName(generation));
    // The first names in order, kept sorted as the folder is read.
    char names[kMostCandidates][kNameRoom];
    size_t named = 0;
    char folder[kJudgedPathRoom];
    setPath(folder, mapPath, folderLength, folderLength == 0 ? "." : "");
    platform::FolderReader reader;
    if (!platform::openFolder(folder, reader)) return;
    char name[kNameRoom];
    while (platform::nextName(reader, name, sizeof name)) {
        if (!numberedName(name)) continue;
        size_t at = named;
        while (at > 0 && std::strcmp(names[at - 1], name) > 0) --at;
        if (at >= kMostCandidates) continue;
        const size_t kept = std::min(named, kMostCandidates - 1);
        for (size_t k = kept; k > at; --k) std::memcpy(names[k], names[k - 1], kNameRoom);
        std::memcpy(names[at], name, kNameRoom);
        named = std::min(named + 1, kMostCandidates);
    }
    platform::closeFolder(reader);
    for (size_t k = 0; k < named; ++k) addFile(archive, candidates, mapPath, folderLength, names[k]);
}

// Whether the best reading is worth proposing: clean, undecided between
// the unpacking modes, or reading some entries clean where the volume is cut
// short or damaged (its figures then say how much). Settings under which
// nothing reads clean, or a layout this library does not read, are never
// proposed.
bool worthProposing(const Judgement& judged) {
    switch (judged.verdict) {
    case Verdict::Clean:
    case Verdict::Undecided: return true;
    case Verdict::EntriesPastVolume:
    case Verdict::HeadersWrong:
    case Verdict::DecodesFail: return readClean(judged.counts) != 0;
    default: return false;
    }
}

// A map given that is no map, with resource.map beside it: the pair read
// the other way round.
void judgeSwapped(const Archive& archive, ReadingJudgement& judgement) {
    const char* given = archive.mapPath.data();
    char map[kJudgedPathRoom];
    setPath(map, given, folderLengthOf(given), "resource.map");
    platform::InputFile file;
    if (map[0] == '\0' || !platform::openRegularFileForReading(map, file)) return;
    const platform::FileIdentity identity = platform::identityOf(file);
    platform::closeFile(file);
    if (identity == archive.mapIdentity) return;
    JudgedMap judgedMap;
    judgedMap.path = map;
    JudgedVolume volume;
    volume.path = given;
    Judgement swapped;
    if (judgeArchive(judgedMap, std::span<const JudgedVolume>(&volume, 1), ArchiveOptions{}, swapped) !=
            Status::Ok ||
        swapped.volume != 0 || (swapped.verdict != Verdict::Clean && swapped.verdict != Verdict::Undecided))
        return;
    judgement.best = swapped;
    judgement.judged = true;
    judgement.candidates = 1;
    judgement.proposal = Proposal::Swapped;
    setPath(judgement.map, map, std::strlen(map), "");
    setPath(judgement.volume, given, std::strlen(given), "");
}

// Whether the archive's volume is its map: the same file, or the same bytes.
bool volumeIsTheMap(const Archive& archive) {
    if (!archive.hasVolume) return false;
    if (archive.mapPath.size() != 0) return archive.volumeIdentity == archive.mapIdentity;
    const size_t held = archive.mapBytes.size();
    return archive.volumeSize == archive.mapShape.size && archive.volumeBytes != nullptr &&
           (held == 0 || std::memcmp(archive.volumeBytes, archive.mapBytes.data(), held) == 0);
}

}  // namespace

Status judgeReading(const Archive& archive, const Tallies* tallies, uint32_t flags,
                    ReadingJudgement& judgement) noexcept {
    judgement = ReadingJudgement{};
    Judgement& best = judgement.best;
    best.mapFormat = archive.layout.mapFormat;
    best.volumeFormat = archive.layout.volumeFormat;
    best.unpacking = archive.layout.unpacking;
    best.volumeSize = archive.volumeSize;
    best.counts.entries = archive.entries.size();
    const bool ofFiles = archive.mapPath.size() != 0;

    // The rules, from what the reading showed.
    Hint rules[2];
    const size_t ruled = std::min<size_t>(archiveHints(archive, tallies, rules, 2), 2);
    if (ruled != 0) {
        judgement.reading = rules[0].kind;
        judgement.readingDetail = rules[0].detail;
        judgement.readingSuggested = rules[0].suggested;
        judgement.readingCount = rules[0].count;
        judgement.readingOf = rules[0].of;
    }
    if (ruled != 0 && rules[0].kind == HintKind::NotAMap) {
        best.verdict = Verdict::NotAMap;
        best.detail = rules[0].detail;
        if ((flags & kJudgeBesideMap) != 0 && ofFiles) judgeSwapped(archive, judgement);
        return Status::Ok;
    }
    // The map named again as the volume: no reading of it means anything,
    // so it is no candidate; a file beside the map may be the volume.
    const bool oneFile = volumeIsTheMap(archive);
    if (oneFile) {
        judgement.reading = HintKind::OneFile;
        judgement.readingDetail = 0;
        judgement.readingSuggested = 0;
        judgement.readingCount = 0;
        judgement.readingOf = 0;
    }
    const bool entriesFailed =
        tallies != nullptr && tallies->decodedBadly + tallies->volumeFormatMisfits != 0;
    if (ruled == 0 && !oneFile && archive.hasVolume && !entriesFailed && (flags & kJudgeAlways) == 0) {
        best.verdict = Verdict::Clean;
        best.volume = 0;
        setPath(judgement.volume, archive.volumeName.data(), archive.volumeName.size() - 1, "");
        return Status::Ok;
    }

    // Every setting on a sample, on each volume that may be the archive's.
    Candidates candidates;
    JudgedMap map;
    if (ofFiles) {
        if (!candidates.paths.allocate(kMostCandidates * kJudgedPathRoom)) return Status::NoMemory;
        map.path = archive.mapPath.data();
        if (archive.hasVolume && !oneFile) {
            // The archive's own name for it, of any length: it lives as long as the archive.
            candidates.volumes[0].path = archive.volumeName.data();
            candidates.identities[0] = archive.volumeIdentity;
            candidates.count = 1;
        }
        if ((flags & kJudgeBesideMap) != 0) addBesideMap(archive, candidates);
    } else {
        map.bytes = archive.mapBytes.span();
        if (archive.hasVolume && !oneFile) {
            candidates.volumes[0].bytes = archive.volumeBytes;
            candidates.volumes[0].size = archive.volumeSize;
            candidates.count = 1;
        }
    }
    judgement.judged = true;
    judgement.candidates = static_cast<uint32_t>(candidates.count);
    if (candidates.count == 0) {
        best.verdict = Verdict::NoVolume;
        best.volume = SIZE_MAX;
        return Status::Ok;
    }
    const Status status = judgeArchive(
        map, std::span<const JudgedVolume>(candidates.volumes, candidates.count), ArchiveOptions{}, best);
    if (status != Status::Ok) return status;
    if (best.volume >= candidates.count) return Status::Ok;
    if (ofFiles) {
        const char* chosen = candidates.volumes[best.volume].path;
        setPath(judgement.volume, chosen, std::strlen(chosen), "");
    }
    const bool sameReading = archive.hasVolume && !oneFile && best.volume == 0 &&
                             best.mapFormat == archive.layout.mapFormat &&
                             best.volumeFormat == archive.layout.volumeFormat &&
                             best.unpacking == archive.layout.unpacking;
    if (worthProposing(best) && !sameReading) judgement.proposal = Proposal::Settings;
    return Status::Ok;
}

}  // namespace ploxen::core
