// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Judging an archive's settings before it is opened: the map format, the
// volume format, the unpacking mode and which of several files is the
// volume, from what each combination reads. A wrong setting reads as
// plausible garbage, so each is tried on a sample: entries spread over the
// map, their headers checked against the volume, and packed entries from
// every directory decoded (a large one as far as its first 64 KiB). The
// cost is bounded by the sample, whatever the archive's size.
#include <algorithm>
#include <new>

#include "archive/archive_state.h"
#include "common/codecs.h"

namespace ploxen::core {
namespace {

constexpr size_t kSampledEntries = 2048;         // headers read per layout, spread over the map
constexpr size_t kSampledDecodes = 32;           // packed entries decoded per unpacking mode
constexpr uint32_t kSampleOutput = 64u << 10;    // output a sample decode checks; a larger entry is cut there
// Packed bytes that hold kSampleOutput bytes of output, whatever the
// stream: no item of either format costs more than 2 bytes per byte out.
constexpr size_t kSamplePacked = 2 * size_t{kSampleOutput} + 64;

// A fraction's numerator and denominator, compared without division.
bool fewer(uint64_t a, uint64_t of_a, uint64_t b, uint64_t of_b) {
    return a * std::max<uint64_t>(of_b, 1) < b * std::max<uint64_t>(of_a, 1);
}
bool same(uint64_t a, uint64_t of_a, uint64_t b, uint64_t of_b) {
    return a * std::max<uint64_t>(of_b, 1) == b * std::max<uint64_t>(of_a, 1);
}

// Cleaner: more entries that read clean (a volume cut short is judged by
// what it holds), then fewer entries past the volume's end, then fewer
// headers that can't be right, then fewer failed decodes, each as a share
// of its sample.
bool cleaner(const JudgedCounts& a, const JudgedCounts& b) {
    // Settings under which the map lists nothing read nothing clean.
    if ((a.sampled == 0) != (b.sampled == 0)) return b.sampled == 0;
    if (readClean(a) != readClean(b)) return readClean(a) > readClean(b);
    if (!same(a.pastVolume, a.sampled, b.pastVolume, b.sampled))
        return fewer(a.pastVolume, a.sampled, b.pastVolume, b.sampled);
    if (!same(a.wrongHeaders, a.sampled, b.wrongHeaders, b.sampled))
        return fewer(a.wrongHeaders, a.sampled, b.wrongHeaders, b.sampled);
    return fewer(a.decodesFailed, a.decodesTried, b.decodesFailed, b.decodesTried);
}

// Both readings equally clean, with decodes that came out whole: the
// sample can't tell their unpacking modes apart.
bool alike(const JudgedCounts& a, const JudgedCounts& b) {
    return !cleaner(a, b) && !cleaner(b, a) && a.decodesTried > a.decodesFailed;
}

// A packed entry of the sample whose header fits.
struct Decodable {
    uint32_t index = 0;
    uint32_t directory = 0;
};

// What a layout's headers showed, read once for both unpacking modes.
struct Sample {
    JudgedCounts counts;
    Block<Decodable> decodable;  // kSampledEntries places
    size_t decodableCount = 0;
    uint32_t chosen[kSampledDecodes] = {};  // the entries to decode
    size_t chosenCount = 0;
};

// The sample's headers: entries past the volume's end, headers that can't
// be right, the furthest byte the entries reach, and the packed entries to
// try decoding.
void readHeaders(const Archive& archive, Sample& sample) {
    JudgedCounts& counts = sample.counts;
    const size_t entries = archive.entries.size();
    counts.entries = entries;
    const bool decodable = sample.decodable.allocate(kSampledEntries);
    const int32_t volumeFormat = archive.layout.volumeFormat;
    const size_t step = std::max<size_t>(1, entries / kSampledEntries);
    for (size_t i = 0; i < entries && counts.sampled < kSampledEntries; i += step) {
        const Entry& entry = archive.entries[i];
        ++counts.sampled;
        counts.furthest = std::max<uint64_t>(counts.furthest, entry.volumeOffset);
        if (archive.volumeSizeKnown && entry.volumeOffset >= archive.volumeSize) {
            ++counts.pastVolume;
            continue;
        }
        EntryHeader header;
        if (readEntryHeader(archive, i, header) != Status::Ok) {
            ++counts.wrongHeaders;
            continue;
        }
        counts.furthest = std::max(counts.furthest, entryEnd(entry, header, volumeFormat));
        if (header.volumeShort) ++counts.cutShort;
        if (!headerFits(archive, entry, header, volumeFormat))
            ++counts.wrongHeaders;
        else if (decodable && header.decoded)
            sample.decodable[sample.decodableCount++] = {static_cast<uint32_t>(i), entry.directory};
    }
}

// The packed entries to decode, spread over the map: as many from each
// directory that holds any, evenly over its entries, up to kSampledDecodes.
// (The decodable entries are in map order, so a directory's are together.)
void chooseDecodes(Sample& sample) {
    size_t groups = 0;
    for (size_t k = 0; k < sample.decodableCount; ++k)
        groups += k == 0 || sample.decodable[k].directory != sample.decodable[k - 1].directory;
    if (groups == 0) return;
    const size_t each = std::max<size_t>(1, kSampledDecodes / groups);
    for (size_t start = 0; start < sample.decodableCount && sample.chosenCount < kSampledDecodes;) {
        size_t end = start + 1;
        while (end < sample.decodableCount && sample.decodable[end].directory == sample.decodable[start].directory) ++end;
        const size_t size = end - start;
        const size_t count = std::min(each, size);
        for (size_t i = 0; i < count && sample.chosenCount < kSampledDecodes; ++i)
            sample.chosen[sample.chosenCount++] = sample.decodable[start + i * size / count].index;
        start = end;
    }
}

// Buffers for the sample decodes, made once per judgement.
struct DecodeRoom {
    Block<uint8_t> packed;
    Block<uint8_t> output;
    bool ready = false;
    DecodeRoom() { ready = packed.allocate(kSamplePacked) && output.allocate(kSampleOutput); }
};

// Whether a packed entry reads clean: decoded whole, with no fault and to
// its header's size; or, larger than kSampleOutput, its first
// kSampleOutput bytes out with no fault (the decoder stops for want of
// room, not at the stream's end).
bool decodesClean(const Archive& archive, uint32_t index, DecodeRoom& room) {
    EntryHeader header;
    if (readEntryHeader(archive, index, header) != Status::Ok) return false;
    // A decoded entry packs to fewer bytes than it unpacks to: a whole one
    // fits the packed room.
    size_t held = 0;
    const size_t wanted = std::min<size_t>(header.packedToRead, kSamplePacked);
    readPackedBytes(archive, index, room.packed.data(), wanted, held);
    if (header.unpackedSize <= kSampleOutput)
        return unpackEntry(archive, header, room.packed.data(), held, room.output.data(), room.output.size()).status ==
               Status::Ok;
    const Status status = archive.layout.unpacking == Codec::Dcl
                              ? dclExplode(room.packed.data(), held, room.output.data(), kSampleOutput).status
                              : lzsUnpack(room.packed.data(), held, room.output.data(), kSampleOutput).status;
    return status == Status::OutputOverflow;
}

// Decodes the sample's chosen packed entries; counts those that fail.
void readDecodes(const Archive& archive, const Sample& sample, DecodeRoom& room, JudgedCounts& counts) {
    for (size_t k = 0; k < sample.chosenCount; ++k) {
        ++counts.decodesTried;
        if (!decodesClean(archive, sample.chosen[k], room)) ++counts.decodesFailed;
    }
}

}  // namespace

Status judgeArchive(const JudgedMap& map, std::span<const JudgedVolume> volumes, const ArchiveOptions& fixed,
                    Judgement& judgement) noexcept {
    judgement = Judgement{};
    if ((fixed.mapFormat != kFormatUnset && fixed.mapFormat != kFormat1 && fixed.mapFormat != kFormat32) ||
        (fixed.volumeFormat != kFormatUnset && fixed.volumeFormat != kFormat1 && fixed.volumeFormat != kFormat32))
        return Status::InvalidArgument;
    const auto open = [&](const ArchiveOptions& options, const JudgedVolume* volume, ArchiveHandle& archive) {
        if (map.path != nullptr) {
            // With no volume, a name that can't be a file: the map is judged
            // alone. A candidate that is no regular file (a device, a pipe)
            // is passed over, never waited on.
            ArchiveOptions candidate = options;
            candidate.regularVolumeOnly = true;
            return openArchive(map.path, volume == nullptr ? "" : volume->path, candidate, archive);
        }
        // A candidate of no bytes is an empty file, not a missing one.
        static constexpr uint8_t kNothing = 0;
        const uint8_t* bytes = volume == nullptr ? nullptr : volume->bytes != nullptr ? volume->bytes : &kNothing;
        return openArchiveInMemory(map.bytes, bytes, volume == nullptr ? 0 : volume->size, options, archive);
    };

    // The defaults, as the program takes them: the map format detected
    // from the map, the rest following it.
    ArchiveHandle first;
    const Status status = open(fixed, volumes.empty() ? nullptr : &volumes[0], first);
    if (status != Status::Ok) return status;
    const ArchiveLayout defaults = archiveLayout(*first);
    judgement.mapFormat = defaults.mapFormat;
    judgement.volumeFormat = defaults.volumeFormat;
    judgement.unpacking = defaults.unpacking;
    Hint hint;
    if (archiveHints(*first, nullptr, &hint, 1) > 0 && hint.kind == HintKind::NotAMap) {
        judgement.verdict = Verdict::NotAMap;
        judgement.detail = hint.detail;
        return Status::Ok;
    }
    if (volumes.empty()) {
        judgement.verdict = Verdict::NoVolume;
        return Status::Ok;
    }
    first.reset();

    // Each combination the caller left open, the defaults first, so that a
    // tie keeps them.
    const auto choices = [](int32_t fixedValue, int32_t preferred) {
        struct Two { int32_t values[2]; size_t count; };
        if (fixedValue != kFormatUnset) return Two{{fixedValue, 0}, 1};
        return Two{{preferred, preferred == kFormat1 ? kFormat32 : kFormat1}, 2};
    };
    DecodeRoom room;
    if (!room.ready) return Status::NoMemory;
    bool any = false;
    bool undecided = false;  // the best reading's unpacking mode and the other read alike
    const auto mapFormats = choices(fixed.mapFormat, defaults.mapFormat);
    for (size_t v = 0; v < volumes.size(); ++v) {
        for (size_t m = 0; m < mapFormats.count; ++m) {
            const int32_t mapFormat = mapFormats.values[m];
            const auto volumeFormats = choices(fixed.volumeFormat, fixed.mapFormat == kFormatUnset &&
                                                                           fixed.volumeFormat == kFormatUnset
                                                                       ? mapFormat
                                                                       : defaults.volumeFormat);
            for (size_t f = 0; f < volumeFormats.count; ++f) {
                ArchiveOptions options;
                options.mapFormat = mapFormat;
                options.volumeFormat = volumeFormats.values[f];
                const Codec preferred =
                    fixed.unpacking != Codec::Unset ? fixed.unpacking : generationCodec(options.volumeFormat);
                const Codec codecs[2] = {preferred, preferred == Codec::Dcl ? Codec::Lzs : Codec::Dcl};
                const size_t modes = fixed.unpacking != Codec::Unset ? 1 : 2;
                Sample sample;
                JudgedCounts read[2];
                uint64_t volumeSize = 0;
                size_t opened = 0;
                for (; opened < modes; ++opened) {
                    options.unpacking = codecs[opened];
                    ArchiveHandle archive;
                    if (open(options, &volumes[v], archive) != Status::Ok || !archiveHasVolume(*archive)) break;
                    if (opened == 0) {
                        readHeaders(*archive, sample);
                        chooseDecodes(sample);
                        if (!archiveVolumeSize(*archive, volumeSize)) volumeSize = 0;
                    }
                    read[opened] = sample.counts;
                    readDecodes(*archive, sample, room, read[opened]);
                }
                for (size_t u = 0; u < opened; ++u) {
                    if (any && !cleaner(read[u], judgement.counts)) continue;
                    any = true;
                    judgement.counts = read[u];
                    judgement.mapFormat = mapFormat;
                    judgement.volumeFormat = options.volumeFormat;
                    judgement.unpacking = codecs[u];
                    judgement.volume = v;
                    judgement.volumeSize = volumeSize;
                    undecided = opened == 2 && alike(read[0], read[1]);
                }
            }
        }
    }
    if (!any) {
        judgement.verdict = Verdict::NoVolume;
        return Status::Ok;
    }
    // Clean: at least seven of eight sampled entries inside the volume with
    // headers that fit, at least three of four decodes whole, and where the
    // sample holds packed entries, at least one of them whole. A few
    // damaged entries stay damaged; most is the setting's doing. A volume
    // with fewer bytes than the map's entries need (none at all, or sampled
    // entries that start past its end) is never clean where the map lists
    // entries: it is cut short, or not this map's. Where every entry lies
    // inside the volume and yet most headers fit no volume format, the
    // archive is of a layout this library does not read, or the volume is
    // another archive's. Two unpacking modes that read the sample alike
    // leave it undecided.
    const JudgedCounts& c = judgement.counts;
    const bool volumeShort = c.entries > 0 && (judgement.volumeSize == 0 || c.pastVolume + c.cutShort > 0);
    if (c.pastVolume == 0 && c.wrongHeaders * 2 > c.sampled)
        judgement.verdict = Verdict::OtherLayout;
    else if (c.sampled > 0 && (c.pastVolume * 8 > c.sampled || volumeShort))
        judgement.verdict = Verdict::EntriesPastVolume;
    else if ((c.pastVolume + c.wrongHeaders) * 8 > c.sampled)
        judgement.verdict = Verdict::HeadersWrong;
    else if (c.decodesFailed * 4 > c.decodesTried || (c.decodesTried > 0 && c.decodesFailed == c.decodesTried))
        judgement.verdict = Verdict::DecodesFail;
    else if (undecided)
        judgement.verdict = Verdict::Undecided;
    else
        judgement.verdict = Verdict::Clean;
    return Status::Ok;
}

}  // namespace ploxen::core
