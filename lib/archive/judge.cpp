// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Judging an archive's settings before it is opened: the map format, the
// volume format, the unpacking mode and which of several files is the
// volume, from what each combination reads. A wrong setting reads as
// plausible garbage, so each is tried on a sample: entries spread over the
// map, their headers checked against the volume, and a few packed entries
// decoded. The cost is bounded by the sample, whatever the archive's size.
#include <algorithm>
#include <new>

#include "archive/archive_state.h"

namespace ploxen::core {
namespace {

constexpr size_t kSampledEntries = 2048;       // headers read per layout, spread over the map
constexpr size_t kSampledDecodes = 32;         // packed entries decoded per unpacking mode
constexpr uint32_t kLargestDecode = 1u << 20;  // an entry larger than this is not decoded for a sample
constexpr uint64_t kDecodeBudget = 4u << 20;   // output bytes decoded per unpacking mode

// What one combination of settings read.
struct Reading {
    JudgedCounts counts;
    bool opened = false;
};

// A fraction's numerator and denominator, compared without division.
bool fewer(uint64_t a, uint64_t of_a, uint64_t b, uint64_t of_b) {
    return a * std::max<uint64_t>(of_b, 1) < b * std::max<uint64_t>(of_a, 1);
}
bool same(uint64_t a, uint64_t of_a, uint64_t b, uint64_t of_b) {
    return a * std::max<uint64_t>(of_b, 1) == b * std::max<uint64_t>(of_a, 1);
}

// Cleaner: entries to read at all, then fewer entries past the volume's
// end, then fewer headers that can't be right, then fewer failed decodes,
// each as a share of its sample.
bool cleaner(const JudgedCounts& a, const JudgedCounts& b) {
    // Settings under which the map lists nothing read nothing clean.
    if ((a.sampled == 0) != (b.sampled == 0)) return b.sampled == 0;
    if (!same(a.pastVolume, a.sampled, b.pastVolume, b.sampled))
        return fewer(a.pastVolume, a.sampled, b.pastVolume, b.sampled);
    if (!same(a.wrongHeaders, a.sampled, b.wrongHeaders, b.sampled))
        return fewer(a.wrongHeaders, a.sampled, b.wrongHeaders, b.sampled);
    return fewer(a.decodesFailed, a.decodesTried, b.decodesFailed, b.decodesTried);
}

// A packed entry of the sample that decoding may try: its header fits and
// its output is small enough.
struct Decodable {
    uint32_t index = 0;
    uint32_t unpackedSize = 0;
};

// What a layout's headers showed, read once for both unpacking modes.
struct Sample {
    JudgedCounts counts;
    Block<Decodable> decodable;  // kSampledEntries places
    size_t decodableCount = 0;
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
        if (!headerFits(archive, entry, header, volumeFormat)) {
            ++counts.wrongHeaders;
        } else if (decodable && header.decoded && header.unpackedSize <= kLargestDecode) {
            sample.decodable[sample.decodableCount++] = {static_cast<uint32_t>(i), header.unpackedSize};
        }
    }
}

// Decodes up to kSampledDecodes of the sample's packed entries, within the
// output budget; counts those that fail or end at another size than their
// header's.
void readDecodes(const Archive& archive, const Sample& sample, JudgedCounts& counts) {
    Block<uint8_t> output;
    if (!output.allocate(kLargestDecode)) return;
    uint64_t budget = kDecodeBudget;
    for (size_t k = 0; k < sample.decodableCount && counts.decodesTried < kSampledDecodes; ++k) {
        const Decodable& entry = sample.decodable[k];
        if (entry.unpackedSize > budget) continue;
        budget -= entry.unpackedSize;
        ++counts.decodesTried;
        const EntryRead read = readEntry(archive, entry.index, output.data(), output.size());
        if (read.status != Status::Ok || read.produced != entry.unpackedSize) ++counts.decodesFailed;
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
    bool any = false;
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
                Sample sample;
                bool headersRead = false;
                for (size_t u = 0; u < (fixed.unpacking != Codec::Unset ? 1u : 2u); ++u) {
                    options.unpacking = codecs[u];
                    ArchiveHandle archive;
                    if (open(options, &volumes[v], archive) != Status::Ok || !archiveHasVolume(*archive)) break;
                    if (!headersRead) {
                        readHeaders(*archive, sample);
                        headersRead = true;
                    }
                    JudgedCounts counts = sample.counts;
                    readDecodes(*archive, sample, counts);
                    if (!any || cleaner(counts, judgement.counts)) {
                        any = true;
                        judgement.counts = counts;
                        judgement.mapFormat = mapFormat;
                        judgement.volumeFormat = options.volumeFormat;
                        judgement.unpacking = options.unpacking;
                        judgement.volume = v;
                        uint64_t size = 0;
                        judgement.volumeSize = archiveVolumeSize(*archive, size) ? size : 0;
                    }
                }
            }
        }
    }
    if (!any) {
        judgement.verdict = Verdict::NoVolume;
        return Status::Ok;
    }
    // Clean: at least seven of eight sampled entries inside the volume with
    // headers that fit, and at least three of four decodes whole. A few
    // damaged entries stay damaged; most is the setting's doing. A volume
    // with fewer bytes than the map's entries need (none at all, or sampled
    // entries that start past its end) is never clean where the map lists
    // entries: it is cut short, or not this map's.
    const JudgedCounts& c = judgement.counts;
    const bool volumeShort = c.entries > 0 && (judgement.volumeSize == 0 || c.pastVolume + c.cutShort > 0);
    if (c.sampled > 0 && (c.pastVolume * 8 > c.sampled || volumeShort))
        judgement.verdict = Verdict::EntriesPastVolume;
    else if ((c.pastVolume + c.wrongHeaders) * 8 > c.sampled)
        judgement.verdict = Verdict::HeadersWrong;
    else if (c.decodesFailed * 4 > c.decodesTried)
        judgement.verdict = Verdict::DecodesFail;
    else
        judgement.verdict = Verdict::Clean;
    return Status::Ok;
}

}  // namespace ploxen::core
