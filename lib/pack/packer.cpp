// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packers. The input is parsed in segments of 64 KiB at fixed offsets,
// each with the 4 KiB before it as history: a segment is parsed once all
// its bytes and the two after it are held (or the input has ended), so the
// parse, and the stream, are the same however the input arrives. Copies do
// not cross a segment's end.
//
// Parses, by level:
//  - greedy (1-4): at each position the copy that saves the most bits over
//    literals, if any saves;
//  - lazy (5): the same, but a literal first when the copy found one
//    position on saves more;
//  - optimal (6-9): the cheapest sequence of literals and copies for the
//    whole segment, in bits of the format's fixed codes, over the
//    candidates the match finder gives (for each length, the nearest
//    distance found), with more candidates at each higher level; below 9
//    the positions inside a long copy found are not searched again.
// A copy is only taken when it costs fewer bits than the literals it stands
// for, so no stream is longer than all its bytes as literals.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "pack/formats.h"
#include "pack/lanes.h"
#include "pack/match_finder.h"
#include "common/codecs.h"
#include "common/buffers.h"
#include "common/chunks.h"

namespace ploxen::core {
namespace pack {
namespace {

struct LevelParams {
    int depth;        // chain links walked at each position
    bool lazy;
    bool optimal;
    uint32_t nice;    // a copy this long is taken as it is, without looking further
    uint32_t skipFrom;    // optimal: positions inside a copy this long are not searched, but its last one
};

constexpr LevelParams kLevels[kMaxLevel + 1] = {
    {0, false, false, 0, 0},            // unused
    {2, false, false, 24, 0},           // 1: greedy
    {8, false, false, 96, 0},           // 2: greedy
    {24, false, false, 96, 0},          // 3: greedy
    {96, false, false, 258, 0},         // 4: greedy
    {64, true, false, 518, 0},          // 5: lazy
    {32, false, true, 128, 12},         // 6: optimal, the default
    {48, false, true, 258, 16},         // 7
    {64, false, true, 258, 24},         // 8
    {256, false, true, 518, 65535},     // 9
};
// The ladder is set beside gzip's, level for level, in CPU time on the
// same input (bench/pack_ladder.py). Levels 1 to 4 differ in how deep they
// walk: with every position indexed, a deeper greedy walk packs smaller
// than a look one place on, in less time. From 6 to 8 the optimal parse
// does not search the positions inside a copy of `skipFrom` bytes or more,
// save the last: the copy's lengths are all priced, and a copy that starts
// within it is found from its last byte or its end. That costs less than
// half a percent of the stream and leaves room for deeper walks; the
// default's stream stays within 1% of level 9's.

constexpr size_t kHistory = 4096;       // the farthest any copy reaches back
constexpr size_t kSegment = 64 * 1024;  // parsed at once
constexpr size_t kLookahead = 3;        // bytes after a segment its last hashes read
constexpr size_t kCapacity = kHistory + 2 * kSegment + 64;
// Packed bytes wait to be given out; a segment is parsed only while fewer
// than this wait. A segment packs to under 2 bytes a byte (a literal takes
// at most 14 bits, and a copy is taken only where it costs no more than its
// literals), so the room below always holds it.
constexpr size_t kWaitingBeforeSegment = 2 * kSegment;
constexpr size_t kWaitingRoom = kWaitingBeforeSegment + 2 * kSegment + 64;

// The optimal parse keeps, for each position of a segment, the cheapest way
// found to reach it: its price in bits, and its last step as one word, the
// step's length (bits 13-28, 1 for a literal) and distance (bits 0-12, 0
// for a literal). A way is cheaper when its price is lower or, at the same
// price, its step's word is: where two ways cost the same, the one with the
// shorter last step stays. Both numbers stay below 2^31, so that four of
// each compare as the signed lanes of a vector.
constexpr int32_t kUnreached = INT32_MAX;
constexpr int32_t stepOf(uint32_t length, uint32_t distance) { return static_cast<int32_t>(length << 13 | distance); }
constexpr uint32_t stepLengthOf(int32_t step) { return static_cast<uint32_t>(step) >> 13; }
constexpr uint32_t stepDistanceOf(int32_t step) { return static_cast<uint32_t>(step) & 0x1FFF; }
static_assert(stepLengthOf(stepOf(65535, 4096)) == 65535 && stepDistanceOf(stepOf(65535, 4096)) == 4096 &&
              stepOf(65535, 4096) > 0);
// The lengths priced at once: lanes 0 to 3 hold a length 3 + 4n to 6 + 4n.
constexpr Lanes kLaneOffsets = {0, 1, 2, 3};

// The best single copy among candidates: the most bits saved over literals.
struct Choice {
    uint32_t length = 0;
    uint32_t distance = 0;
    int64_t saving = 0;
};

}  // namespace
}  // namespace pack

struct Packer {
    Codec format = Codec::Lzs;
    pack::LevelParams params{};
    pack::DclFormat dcl{};
    pack::LzsFormat lzs{};

    Block<uint8_t> data;  // kCapacity bytes
    uint64_t base = 0;   // absolute position of data[0]
    size_t length = 0;   // bytes held
    uint64_t next = 0;   // the next position to parse
    bool lastInput = false;
    bool ended = false;
    pack::MatchFinder finder;

    pack::PackedBytes out;  // kWaitingRoom bytes
    size_t given = 0;       // of those, given to the caller

    // Scratch of one segment.
    Block<uint32_t> literalPrefix;  // kSegment + 1 each; the greedy and lazy parses only
    Block<int32_t> price;  // these three for the optimal parse only: the cheapest
    Block<int32_t> step;   // way to each position, with room for a vector's lanes
    Block<uint32_t> steps;  // the cheapest path's step ends, from the last back
    Block<pack::Candidate> candidates;
};

namespace pack {
namespace {

Window windowOf(const Packer& p) { return Window{p.data.data(), p.base, p.base + p.length}; }

template <typename Format>
struct Segment {
    Packer& p;
    Format& format;
    Window window;
    uint64_t start;
    uint64_t end;

    uint8_t byteAt(uint64_t position) const { return *window.at(position); }

    // Bits of the literals from a to b.
    int64_t literalBits(uint64_t a, uint64_t b) const {
        return int64_t{p.literalPrefix[b - start]} - int64_t{p.literalPrefix[a - start]};
    }

    // The greedy and lazy parses walk the 3-byte chains alone; the optimal
    // parse the long chains too (its finder has them).
    size_t find(uint64_t position) {
        const uint32_t maxLength = static_cast<uint32_t>(std::min<uint64_t>(Format::kMaxLength, end - position));
        return findCandidates<false>(p.finder, window, position, maxLength, format.reach(), Format::kPairReach,
                              p.params.depth, p.params.nice, p.candidates.data(), p.candidates.size());
    }

    template <bool LongChains>
    size_t findThenIndex(uint64_t position) {
        const uint32_t maxLength = static_cast<uint32_t>(std::min<uint64_t>(Format::kMaxLength, end - position));
        return findThenInsert<LongChains>(p.finder, window, position, maxLength, format.reach(), Format::kPairReach,
                              p.params.depth, p.params.nice, p.candidates.data(), p.candidates.size());
    }

    Choice best(uint64_t position, size_t count) const {
        Choice choice;
        for (size_t c = 0; c < count; ++c) {
            const Candidate& candidate = p.candidates[c];
            const int64_t saving = literalBits(position, position + candidate.length) -
                                   int64_t{format.copyCost(candidate.length, candidate.distance)};
            if (saving > choice.saving || (saving == choice.saving && candidate.length > choice.length))
                choice = {candidate.length, candidate.distance, saving};
        }
        return choice;
    }

    void index(uint64_t from, uint64_t to) {
        for (uint64_t position = from; position < to; ++position) insertPosition<false>(p.finder, window, position);
    }

    void greedy() {
        const size_t n = static_cast<size_t>(end - start);
        p.literalPrefix[0] = 0;
        for (size_t k = 0; k < n; ++k)
            p.literalPrefix[k + 1] = p.literalPrefix[k] + format.literalCost(byteAt(start + k));
        const LevelParams& params = p.params;
        Choice pending;
        bool havePending = false;
        for (uint64_t i = start; i < end;) {
            Choice here;
            if (havePending) {
                here = pending;
                insertPosition<false>(p.finder, window, i);
            } else {
                here = best(i, findThenIndex<false>(i));
            }
            havePending = false;
            if (here.saving <= 0) {
                format.literal(byteAt(i));
                ++i;
                continue;
            }
            if (params.lazy && here.length < params.nice && i + 1 < end) {
                const Choice after = best(i + 1, find(i + 1));
                if (after.saving > here.saving) {
                    format.literal(byteAt(i));
                    ++i;
                    pending = after;
                    havePending = true;
                    continue;
                }
            }
            format.copy(here.length, here.distance);
            // Every position a copy covers is indexed, so that later walks
            // can find it.
            const uint64_t stop = i + here.length;
            index(i + 1, stop);
            i = stop;
        }
    }

    void relax(size_t at, uint32_t cost, uint32_t length, uint32_t distance) {
        const uint64_t way = uint64_t{cost} << 32 | static_cast<uint32_t>(stepOf(length, distance));
        const uint64_t old = uint64_t{static_cast<uint32_t>(p.price[at])} << 32 | static_cast<uint32_t>(p.step[at]);
        const uint64_t cheaper = std::min(way, old);
        p.price[at] = static_cast<int32_t>(cheaper >> 32);
        p.step[at] = static_cast<int32_t>(cheaper);
    }

    // Every length from `from` to `to` at one distance and price `far`
    // before the length's own bits, four lengths at a time. The four start
    // on the lanes' grid, so a run's last four and the next run's first are
    // the same words; the lengths below `from` that a first four holds are
    // a nearer candidate's, which costs no more (a farther distance never
    // has a shorter code) and, at the same price, has the lower step.
    void relaxLengths(size_t k, uint32_t far, uint32_t from, uint32_t to, uint32_t distance) {
        uint32_t first = from - (from - 3) % 4;
        Lanes length = static_cast<int32_t>(first) + kLaneOffsets;
        const Lanes last = Lanes{} + static_cast<int32_t>(to);
        for (; first <= to; first += 4, length += 4) {
            int32_t* const price = p.price.data() + k + first;
            int32_t* const step = p.step.data() + k + first;
            const Lanes newPrice = static_cast<int32_t>(far) + format.lengthCosts(first);
            const Lanes newStep = (length << 13) | static_cast<int32_t>(distance);
            const Lanes oldPrice = loadLanes(price);
            const Lanes oldStep = loadLanes(step);
            const Lanes take =
                (length <= last) & ((newPrice < oldPrice) | ((newPrice == oldPrice) & (newStep < oldStep)));
            storeLanes(price, chooseLanes(take, newPrice, oldPrice));
            storeLanes(step, chooseLanes(take, newStep, oldStep));
        }
    }

    // Every length from 3 to the longest candidate's, at the distance of the
    // nearest candidate that long: each candidate's lengths four at a time
    // (one at a time where the target has no vectors), its distance's bits
    // counted once. (One loop over the lengths, with the candidate moved on
    // by a compare, takes longer: one relaxing at a time.)
    void priceLengths(size_t k, uint32_t here, const Candidate* found, size_t priced) {
        uint32_t length = 3;
        for (size_t c = 0; c < priced; ++c) {
            if (found[c].length < length) continue;  // a 2-byte copy
            const uint32_t far = here + format.distanceCost(found[c].distance);
            if constexpr (kLanesInHardware) {
                relaxLengths(k, far, length, found[c].length, found[c].distance);
                length = found[c].length + 1;
            } else {
                for (; length <= found[c].length; ++length)
                    relax(k + length, far + format.lengthCost(length), length, found[c].distance);
            }
        }
    }

    void optimal() {
        const size_t n = static_cast<size_t>(end - start);
        std::fill(p.price.begin(), p.price.begin() + static_cast<long>(n) + 1, kUnreached);
        p.price[0] = 0;
        uint64_t searchFrom = start;
        for (uint64_t i = start; i < end; ++i) {
            const size_t k = static_cast<size_t>(i - start);
            const uint32_t here = static_cast<uint32_t>(p.price[k]);
            relax(k + 1, here + format.literalCost(byteAt(i)), 1, 0);
            if (i < searchFrom) {
                insertPosition<true>(p.finder, window, i);
                continue;
            }
            const size_t count = findThenIndex<true>(i);
            if (count == 0) continue;
            const Candidate* const found = p.candidates.data();
            // The longest candidate, when it reaches `nice`, is taken whole
            // (its shorter lengths are the other candidates'), and the
            // positions it covers are not searched.
            size_t priced = count;
            if (const Candidate& whole = found[count - 1]; whole.length >= p.params.nice) {
                relax(k + whole.length, here + format.copyCost(whole.length, whole.distance), whole.length,
                      whole.distance);
                searchFrom = i + whole.length;
                priced = count - 1;
            }
            if (priced == 0) continue;
            // A 2-byte copy has the shorter reach, and a cost of its own.
            if (found[0].distance <= Format::kPairReach)
                relax(k + 2, here + format.copyCost(2, found[0].distance), 2, found[0].distance);
            const uint32_t longest = found[priced - 1].length;
            priceLengths(k, here, found, priced);
            if (longest >= p.params.skipFrom) searchFrom = std::max(searchFrom, i + longest - 1);
        }
        // The cheapest path, from the end back, then written in order.
        size_t count = 0;
        for (size_t k = n; k > 0; k -= stepLengthOf(p.step[k])) p.steps[count++] = static_cast<uint32_t>(k);
        uint64_t position = start;
        while (count > 0) {
            const int32_t way = p.step[p.steps[--count]];
            if (stepLengthOf(way) == 1)
                format.literal(byteAt(position));
            else
                format.copy(stepLengthOf(way), stepDistanceOf(way));
            position += stepLengthOf(way);
        }
    }

    void run() {
        if (p.params.optimal)
            optimal();
        else
            greedy();
    }
};

template <typename Format>
void packSegment(Packer& p, Format& format, uint64_t end) {
    Segment<Format>{p, format, windowOf(p), p.next, end}.run();
    p.next = end;
}

void endStream(Packer& p) {
    if (p.format == Codec::Dcl)
        p.dcl.end();
    else
        p.lzs.end();
    p.ended = true;
}

// Parses whole segments while the output waiting to be given stays small.
bool parseHeld(Packer& p) {
    bool progress = false;
    while (!p.ended && p.out.length - p.given < kWaitingBeforeSegment) {
        const uint64_t held = p.base + p.length;
        uint64_t end = p.next + kSegment;
        if (p.lastInput) {
            end = std::min(end, held);
            if (p.next == held) {
                endStream(p);
                return true;
            }
        } else if (held < end + kLookahead) {
            break;
        }
        // What waits moves to the front, so that the segment fits behind it.
        if (p.given != 0) {
            std::memmove(p.out.block.data(), p.out.block.data() + p.given, p.out.length - p.given);
            p.out.length -= p.given;
            p.given = 0;
        }
        if (p.format == Codec::Dcl)
            packSegment(p, p.dcl, end);
        else
            packSegment(p, p.lzs, end);
        progress = true;
    }
    return progress;
}

// Room for more input: the bytes before the history of the next segment go.
void slide(Packer& p) {
    if (p.next < p.base + kHistory) return;
    const size_t drop = static_cast<size_t>(p.next - kHistory - p.base);
    if (drop == 0) return;
    std::memmove(p.data.data(), p.data.data() + drop, p.length - drop);
    p.base += drop;
    p.length -= drop;
}

bool validOptions(Codec format, const PackOptions& options) {
    if (options.level < kMinLevel || options.level > kMaxLevel) return false;
    if (format == Codec::Dcl && options.dictionarySize != 1024 && options.dictionarySize != 2048 &&
        options.dictionarySize != 4096)
        return false;
    return format == Codec::Dcl || format == Codec::Lzs;
}

int dictionaryBitsOf(uint32_t dictionarySize) { return dictionarySize == 1024 ? 4 : dictionarySize == 2048 ? 5 : 6; }

PackResult packWhole(Codec format, const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                     const PackOptions& options) {
    PackResult result;
    if (!buffersUsable(input, inputSize, output, outputSize)) {
        result.status = Status::InvalidArgument;
        return result;
    }
    PackerHandle packer;
    result.status = createPacker(format, options, packer);
    if (result.status != Status::Ok) return result;
    size_t taken = 0;
    for (;;) {
        const StreamStep step = packStream(*packer, input + taken, inputSize - taken, output + result.produced,
                                           outputSize - result.produced, true);
        taken += step.consumed;
        result.produced += step.produced;
        if (step.finished) return result;
        if (step.produced == 0 && step.consumed == 0) {
            result.status = Status::OutputOverflow;
            return result;
        }
    }
}

}  // namespace
}  // namespace pack

namespace {

// Whole bytes for `size` literals of `bitsEach` bits, `extraBits` more and
// `headerBytes` in front; 0 when that is more than any buffer can hold
// (PTRDIFF_MAX bytes, the largest object C and C++ allow). Eight literals
// fill `bitsEach` whole bytes, so only the last few are counted in bits.
size_t literalsBound(size_t size, size_t bitsEach, size_t extraBits, size_t headerBytes) noexcept {
    constexpr size_t kLargestBuffer = PTRDIFF_MAX;
    const size_t groups = size / 8;
    const size_t tail = headerBytes + ((size % 8) * bitsEach + extraBits + 7) / 8;
    if (groups > (kLargestBuffer - tail) / bitsEach) return 0;
    return groups * bitsEach + tail;
}

}  // namespace

size_t lzsPackBound(size_t size) noexcept { return literalsBound(size, 9, 9, 0); }

size_t dclImplodeBound(size_t size, const PackOptions& options) noexcept {
    return literalsBound(size, options.codedLiterals ? 14 : 9, 16, 2);
}

void PackerCloser::operator()(Packer* packer) const noexcept { delete packer; }

Status createPacker(Codec format, const PackOptions& options, PackerHandle& packer) noexcept {
    packer.reset();
    if (!pack::validOptions(format, options)) return Status::InvalidArgument;
    PackerHandle made(new (std::nothrow) Packer);
    if (!made) return Status::NoMemory;
    Packer& p = *made;
    p.format = format;
    p.params = pack::kLevels[options.level];
    constexpr size_t kScratch = pack::kSegment + 1;
    bool allocated = p.data.allocate(pack::kCapacity) && p.out.block.allocate(pack::kWaitingRoom) &&
                     pack::allocateFinder(p.finder, p.params.optimal) &&
                     p.candidates.allocate(static_cast<size_t>(p.params.depth) + 2);
    if (allocated)
        allocated = p.params.optimal ? p.price.allocate(kScratch + 3) && p.step.allocate(kScratch + 3) &&
                                           p.steps.allocate(kScratch)
                                     : p.literalPrefix.allocate(kScratch);
    if (!allocated) return Status::NoMemory;
    if (format == Codec::Dcl) {
        p.dcl.book = &pack::dclCodebook();
        p.dcl.coded = options.codedLiterals;
        p.dcl.dictionaryBits = pack::dictionaryBitsOf(options.dictionarySize);
        p.dcl.sink.out = &p.out;
        p.dcl.header();
    } else {
        p.lzs.sink.out = &p.out;
    }
    packer = std::move(made);
    return Status::Ok;
}

StreamStep packStream(Packer& p, const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                      bool lastInput) noexcept {
    StreamStep step;
    if (!buffersUsable(input, inputSize, output, outputSize)) {
        step.status = Status::InvalidArgument;
        return step;
    }
    for (;;) {
        const size_t give = giveOut(p.out.block.data() + p.given, p.out.length - p.given, output, outputSize, step);
        p.given += give;
        if (p.given == p.out.length) {
            p.out.length = 0;
            p.given = 0;
        }
        if (p.ended) break;

        size_t take = 0;
        if (!p.lastInput) {
            if (p.length == p.data.size()) pack::slide(p);
            take = takeIn(input, inputSize, p.data.data() + p.length, p.data.size() - p.length, step);
            p.length += take;
            p.lastInput = lastInput && step.consumed == inputSize;
        }
        const bool parsed = pack::parseHeld(p);
        if (give == 0 && take == 0 && !parsed) break;
    }
    if (p.out.lost != 0) {
        step.status = Status::NoMemory;
        return step;
    }
    step.finished = p.ended && p.given == p.out.length;
    return step;
}

PackResult lzsPack(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                   const PackOptions& options) noexcept {
    return pack::packWhole(Codec::Lzs, input, inputSize, output, outputSize, options);
}

PackResult dclImplode(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                      const PackOptions& options) noexcept {
    return pack::packWhole(Codec::Dcl, input, inputSize, output, outputSize, options);
}

}  // namespace ploxen::core
