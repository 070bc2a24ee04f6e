// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "unpack/dcl.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/buffers.h"
#include "common/dcl_index.h"
#include "unpack/dcl_walk.h"
#include "unpack/dcl_walk_forms.h"
#include "common/byte_order.h"

namespace ploxen::core {

const DclCodeEntry* dclMatchOneByOne(DclCodeTable row, uint32_t peek) {
    while (row->codeLength != kDclTerminatorLength) {
        const uint8_t length = row->codeLength;
        const uint32_t masked = peek & ((1u << length) - 1);
        for (; row->codeLength == length; ++row)
            if (row->code == masked) return row;
    }
    return nullptr;
}

namespace {

constexpr uint32_t kEndOfStreamLength = 519;

// The largest number of low distance bits that the reader and the distance
// arithmetic take.
constexpr int32_t kMaxDictionaryBits = 25;

// The stream from the bit position on, its next bit in bit 0. At least 57
// bits are the stream's; bytes beyond it read as 0.
inline uint64_t window(const uint8_t* start, uint64_t size, uint64_t bitPosition) {
    return loadLittleEndian(start, size, bitPosition >> 3) >> (bitPosition & 7);
}

inline uint32_t lowBits(uint64_t bits, int n) { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }

// The low n bits of a 32-bit word, n below 32.
inline uint32_t lowBits32(uint32_t bits, uint32_t n) { return bits & ((uint32_t{1} << n) - 1); }

// How the item loop finds a code, per form: an entry packed as the index
// tables pack theirs (row, code length, value; length 0 when no row
// matches). The walks give it from the row they find. The vector forms walk
// the literal table eight rows per step, and compare every row of the length
// table (16 rows) and of the distance table (64 rows) before they take the
// first match.
inline uint32_t entryOf(DclCodeTable table, const DclCodeEntry* row) {
    if (row == nullptr) return 0;
    return static_cast<uint32_t>(row - table) | uint32_t{row->codeLength} << 8 | uint32_t{row->value} << 16;
}

struct OneByOneWalks {
    static uint32_t literal(uint32_t peek) { return entryOf(dclLiteralTable(), dclMatchOneByOne(dclLiteralTable(), peek)); }
    static uint32_t length(uint32_t peek) { return entryOf(dclLengthTable(), dclMatchOneByOne(dclLengthTable(), peek)); }
    static uint32_t distance(uint32_t peek) {
        return entryOf(dclDistanceTable(), dclMatchOneByOne(dclDistanceTable(), peek));
    }
};

struct IndexWalks {
    static uint32_t literal(uint32_t peek) { return dclIndexLiteral(peek); }
    static uint32_t length(uint32_t peek) { return dclIndexLength(peek); }
    static uint32_t distance(uint32_t peek) { return dclIndexDistance(peek); }
};

#if defined(PLOXEN_WALK_X86)
#define PLOXEN_AVX2 __attribute__((target("avx2")))
#define PLOXEN_AVX512 __attribute__((target("avx512f")))

struct Avx2Walks {
    PLOXEN_AVX2 static uint32_t literal(uint32_t peek) {
        return entryOf(dclLiteralTable(), walk::avx2Walk<1>(dclLiteralTable(), peek));
    }
    PLOXEN_AVX2 static uint32_t length(uint32_t peek) {
        return entryOf(dclLengthTable(), walk::avx2Walk<2>(dclLengthTable(), peek));
    }
    PLOXEN_AVX2 static uint32_t distance(uint32_t peek) {
        return entryOf(dclDistanceTable(), walk::avx2Walk<8>(dclDistanceTable(), peek));
    }
    PLOXEN_AVX2 static const DclCodeEntry* match(DclCodeTable t, uint32_t peek, int rowsAhead) {
        if (rowsAhead >= 64) return walk::avx2Walk<8>(t, peek);
        if (rowsAhead >= 16) return walk::avx2Walk<2>(t, peek);
        return walk::avx2Walk<1>(t, peek);
    }
};

struct Avx512Walks {
    PLOXEN_AVX512 static uint32_t literal(uint32_t peek) {
        return entryOf(dclLiteralTable(), walk::avx512Walk<1>(dclLiteralTable(), peek));
    }
    PLOXEN_AVX512 static uint32_t length(uint32_t peek) {
        return entryOf(dclLengthTable(), walk::avx512Walk<2>(dclLengthTable(), peek));
    }
    PLOXEN_AVX512 static uint32_t distance(uint32_t peek) {
        return entryOf(dclDistanceTable(), walk::avx512Walk<8>(dclDistanceTable(), peek));
    }
    PLOXEN_AVX512 static const DclCodeEntry* match(DclCodeTable t, uint32_t peek, int rowsAhead) {
        if (rowsAhead >= 64) return walk::avx512Walk<8>(t, peek);
        if (rowsAhead >= 16) return walk::avx512Walk<2>(t, peek);
        return walk::avx512Walk<1>(t, peek);
    }
};
#elif defined(PLOXEN_WALK_NEON)
struct NeonWalks {
    static uint32_t literal(uint32_t peek) { return entryOf(dclLiteralTable(), walk::neonWalk<1>(dclLiteralTable(), peek)); }
    static uint32_t length(uint32_t peek) { return entryOf(dclLengthTable(), walk::neonWalk<2>(dclLengthTable(), peek)); }
    static uint32_t distance(uint32_t peek) {
        return entryOf(dclDistanceTable(), walk::neonWalk<8>(dclDistanceTable(), peek));
    }
    static const DclCodeEntry* match(DclCodeTable t, uint32_t peek, int rowsAhead) {
        if (rowsAhead >= 64) return walk::neonWalk<8>(t, peek);
        if (rowsAhead >= 16) return walk::neonWalk<2>(t, peek);
        return walk::neonWalk<1>(t, peek);
    }
};
#endif

// An item's flag and, for a copy, its length code: the bits the loop reads
// first, from what the last window left where it can (a copy takes at most
// 49 of the window's 57 bits, so at least these 8 are left).
constexpr int kHeadBits = 1 + kDclLengthPeek;

// A literal takes at most 1 + 13 bits; a window of 57 holds the next one
// while this many bits of it are used.
constexpr int kLiteralsWithin = 57 - 14;
// More than the literals one window can give, at 2 bits or more each (the
// flag and a code) while at most kLiteralsWithin bits are used.
constexpr int kLiteralsRoom = kLiteralsWithin / 2 + 1;

// The fast loop of the index form, for the items far from both ends of the
// stream and of the output. It reads the stream through a bit buffer rather
// than a window per item: `bits` holds the stream from the next item on, of
// which `counted` bits are vouched for (56 to 63 after a top-up); every bit
// above them is the stream's too, or 0 once shifted in from the top. A
// top-up ORs the eight bytes at `next` in above the counted bits and moves
// `next` past the bytes it completed, so its load depends only on where the
// top-up before it left `next` and runs beside the decoding of the item
// before. Right after a top-up all 64 bits are the stream's. An item here
// (a dictionary size of 4 to 6) takes at most 1 + 7 + 8 + 8 + 6 = 30 bits,
// within what one top-up vouches for, and leaves at least 34 bits of the
// stream in the buffer: enough for the 14 that start the next item, looked
// up before the top-up.
//
// The three codes are complete (every peek is some code, checked where the
// index tables are built), so no code here can be unknown. The loop carries
// out what needs no bound checked beyond its own: literals, and a copy whose
// source lies in the history (the room kept holds the longest copy). Anything
// else (the end marker, a copy reaching back too far) is left, unread, to
// the careful loop after it, as is every item within 16 bytes of the
// stream's end, within the room of the output's end, or past a streaming
// run's pause, and every stream whose dictionary size is not 4, 5 or 6.
struct FastBits {
    uint64_t bits;
    uint32_t counted;
    const uint8_t* next;
};

inline void topUp(FastBits& b) {
    b.bits |= loadWordLe(b.next) << b.counted;
    b.next += (63 - b.counted) >> 3;
    b.counted |= 56;
}

// The entry, in a table of 16-bit entries per 13-bit peek after an item's
// flag (the whole copies, the literals), for the bits that start with the
// flag: twice the peek is its bytes' offset, the bits under one mask.
static_assert(kDclWholeCopyPeek == kDclLiteralPeek && sizeof kDclLiteralIndex[0] == 2 &&
              sizeof kDclWholeCopies[0][0] == 2);
inline uint32_t entryAfterFlag(const uint8_t* table, uint64_t bits) {
    uint16_t entry;
    std::memcpy(&entry, table + (bits & ((uint32_t{2} << kDclWholeCopyPeek) - 2)), 2);
    return entry;
}

// A run of plain literals, at most six, with 56 counted bits. Plain
// literals take 9 bits each: the flags of the next six lie at every ninth
// bit, and the run is as long as the zeros among them before the first
// copy's flag (a mark at bit 54 ends it at six). Its bytes go out as one
// 8-byte store from the cursor, so that no branch waits on where the run
// ends; the store's bytes past the run are the next bits' guesses, which
// what follows writes over or the span's end puts back.
inline void plainRun(FastBits& b, uint8_t*& cursor) {
    constexpr uint64_t kFlags = 0x0000201008040201;
    const uint64_t flags = (b.bits & kFlags) | uint64_t{1} << 54;
    const uint32_t run = (static_cast<uint32_t>(std::countr_zero(flags)) * 57) >> 9;
    uint64_t literals = 0;
    for (int j = 0; j < 6; ++j) literals |= ((b.bits >> (9 * j + 1)) & 0xFF) << (8 * j);
    storeWordLe(cursor, literals);
    cursor += run;
    b.bits >>= 9 * run;
    b.counted -= 9 * run;
}

// The 16 bytes at `from` moved to `to`, loaded before they are stored.
inline void move16(uint8_t* to, const uint8_t* from) {
    uint8_t word[16];
    std::memcpy(word, from, 16);
    std::memcpy(to, word, 16);
}

constexpr uint32_t kLongestCopy = 518;

// The fast loop writes short copies and runs of plain literals as words
// that reach up to 16 bytes past the cursor they leave; longer copies it
// writes exactly. The next items write over those bytes, but the output's
// bytes past the cursor must read as the caller left them whenever the
// loop returns. So the loop runs over spans of the output: before a span it
// keeps aside the bytes from the span's start to 32 past its end, and
// after it puts back the 16 bytes from the cursor on, all that a word may
// have left past it (a cursor further on follows a copy written exactly,
// with nothing of the kind). The span's length weighs the items lost at
// each restart against the bytes kept aside: about as many as the output's,
// which costs most where copies are long.
constexpr uint32_t kFastSpan = 4096;

struct FastSpan {
    uint8_t* start;
    uint8_t* keptEnd;
    uint8_t kept[kFastSpan + 32];
};

inline void keepSpan(FastSpan& span, uint8_t* cursor, uint8_t* outputEnd) {
    const size_t size = std::min<size_t>(sizeof span.kept, static_cast<size_t>(outputEnd - cursor));
    span.start = cursor;
    span.keptEnd = cursor + size;
    std::memcpy(span.kept, cursor, size);
}

inline void putBackPastCursor(const FastSpan& span, uint8_t* cursor) {
    if (cursor < span.keptEnd)
        std::memcpy(cursor, span.kept + (cursor - span.start),
                    std::min<size_t>(16, static_cast<size_t>(span.keptEnd - cursor)));
}

// Whether two byte ranges share an address.
inline bool rangesMeet(const void* a, size_t aSize, const void* b, size_t bSize) {
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y + bSize && y < x + aSize;
}

template <bool PlainLiterals, bool Streaming>
inline void explodeFast(DclState& state, DclRun& run, uint8_t*& cursor) {
    const int32_t dictionaryBits = run.dictionaryBits;
    if (dictionaryBits < kDclFastDictionaryFirst || dictionaryBits > kDclFastDictionaryLast) return;
    const auto size = static_cast<size_t>(dictionaryBits - kDclFastDictionaryFirst);
    const uint64_t* const heads = kDclCopyHeads[size].data();
    const uint8_t* const wholeCopies = reinterpret_cast<const uint8_t*>(kDclWholeCopies[size].data());
    // Each pass tops up once (the first twice), its load at most 7 bytes
    // past where `next` was checked: 16 bytes of the stream lie ahead.
    uint64_t fastBytes = state.streamSize >= 16 ? state.streamSize - 15 : 0;
    if constexpr (Streaming) fastBytes = std::min(fastBytes, run.pauseBits / 8);
    const uint8_t* const start = state.streamStart;
    const uint8_t* const fastEnd = start + fastBytes;
    // The room kept holds the longest copy, and the 16 bytes a short one
    // writes.
    if (run.outputEnd - cursor < static_cast<ptrdiff_t>(kLongestCopy)) return;
    const uint8_t* fastCursorEnd = run.outputEnd - kLongestCopy;
    if constexpr (Streaming) fastCursorEnd = std::min(fastCursorEnd, run.pauseCursor);
    FastBits b{0, 0, start + (state.bitPosition >> 3)};
    if (b.next >= fastEnd || cursor > fastCursorEnd) return;
    // Words written past the cursor would change stream bytes not yet read
    // if the stream lay in the output after it: such a caller gets the
    // careful loop alone, which writes only what it produces.
    if (rangesMeet(start, state.streamSize, cursor, static_cast<size_t>(run.outputEnd - cursor))) return;
    const uint8_t* const historyStart = run.historyStart;
    // The bits a literal may take, the flag with it.
    constexpr uint32_t kLiteralBits = PlainLiterals ? 1 + 8 : 1 + kDclLiteralPeek;
    // A stream resumed mid-byte: its first bits go, and a second top-up
    // brings the counted bits back to 56 or more.
    topUp(b);
    b.bits >>= state.bitPosition & 7;
    b.counted -= static_cast<uint32_t>(state.bitPosition & 7);
    topUp(b);
    const uint8_t* const literals = reinterpret_cast<const uint8_t*>(kDclLiteralIndex.data());
    uint32_t whole = entryAfterFlag(wholeCopies, b.bits);
    FastSpan span;
    for (bool spanEnded = true; spanEnded;) {
        keepSpan(span, cursor, run.outputEnd);
        const uint8_t* const spanEnd = std::min<const uint8_t*>(fastCursorEnd, cursor + kFastSpan);
        spanEnded = false;
        for (;;) {
            if (b.next >= fastEnd) break;
            if (cursor > spanEnd) {
                spanEnded = cursor <= fastCursorEnd;
                break;
            }
            if ((b.bits & 1) == 0) {
                if constexpr (PlainLiterals) {
                    plainRun(b, cursor);
                    topUp(b);
                    whole = entryAfterFlag(wholeCopies, b.bits);
                    continue;
                }
                // Literals while no copy comes and the counted bits hold
                // another (at most 10, well within the room kept). The buffer
                // shifts by each literal's bits, a count a coded literal's
                // entry holds in its low byte.
                do {
                    const uint32_t entry = entryAfterFlag(literals, b.bits);
                    *cursor++ = static_cast<uint8_t>(entry >> 8);
                    const uint32_t taken = entry & 0xFF;
                    b.bits >>= taken;
                    b.counted -= taken;
                } while (b.counted >= kLiteralBits && (b.bits & 1) == 0);
                topUp(b);
                whole = entryAfterFlag(wholeCopies, b.bits);
                continue;
            }
            if (whole != 0) [[likely]] {
                // A short copy whose codes the peek holds: its length, its
                // distance row and the bits it takes in one lookup.
                const uint32_t taken = whole & 63;
                const uint32_t length = (whole >> 6 & 15) + 2;
                const uint32_t lowCount = length == 2 ? 2 : static_cast<uint32_t>(dictionaryBits);
                const uint32_t lowPart = lowBits32(static_cast<uint32_t>(b.bits >> (taken - lowCount)), lowCount);
                const uint32_t far = (whole >> 10 << lowCount) | lowPart;
                if (far >= static_cast<uint64_t>(cursor - historyStart)) break;
                b.bits >>= taken;
                b.counted -= taken;
                whole = entryAfterFlag(wholeCopies, b.bits);
                topUp(b);
                if (far >= length - 1) [[likely]]
                    move16(cursor, cursor - 1 - far);
                else
                    copyBack(cursor, far + 1, length);
                cursor += length;
                continue;
            }
            const uint64_t head = heads[b.bits & 0xFF];
            // Each shift and mask takes its count from an entry's field as
            // it lies, the processor's own masking of the count doing the
            // rest: no step between a load and the shift it feeds.
            const uint32_t length = static_cast<uint32_t>(head >> 48) +
                                    lowBits32(static_cast<uint32_t>(b.bits >> ((head >> 16) & 63)),
                                              static_cast<uint32_t>(head >> 24) & 0xFF);
            if (length == kEndOfStreamLength) break;
            const uint64_t fromDistance = b.bits >> (head & 63);
            const uint32_t distanceCode = kDclDistanceCodes[fromDistance & 0xFF];
            // The bits besides the distance code go first, beside the load
            // of its row; then the code's own, as the row gives them.
            const uint64_t rest = b.bits >> ((head >> 8) & 63);
            const uint32_t lowCount = static_cast<uint32_t>(head >> 32) & 0xFF;
            const uint32_t lowPart = lowBits32(static_cast<uint32_t>(fromDistance >> (distanceCode & 63)), lowCount);
            // The distance less one: how far before the last byte written
            // the copy's source starts.
            const uint32_t far = (distanceCode >> 16 << (lowCount & 31)) | lowPart;
            if (far >= static_cast<uint64_t>(cursor - historyStart)) break;
            b.bits = rest >> (distanceCode & 63);
            b.counted -= static_cast<uint32_t>(head >> 8 & 0xFF) + (distanceCode & 0xFF);
            whole = entryAfterFlag(wholeCopies, b.bits);
            topUp(b);
            // The room for the copy is the loop's own bound.
            if (length <= 16 && far >= length - 1)
                move16(cursor, cursor - 1 - far);
            else
                copyBack(cursor, far + 1, length);
            cursor += length;
        }
        putBackPastCursor(span, cursor);
    }
    state.bitPosition = static_cast<uint64_t>(b.next - start) * 8 - b.counted;
}

// Decodes the items; the loop takes one window per item (a copy needs at
// most 1 + 7 + 8 + 8 + 25 = 49 bits, within the 57 a window holds). A
// streaming run also pauses before an item that may need bits not yet
// given, or room the output window does not have.
template <typename Walks, bool Streaming>
void explodeItems(DclState& caller, DclRun& run) {
    // Locals the output's byte stores cannot alias, so they stay in registers.
    DclState state = caller;
    const int32_t literalMode = run.literalMode;
    const int32_t dictionaryBits = run.dictionaryBits;
    const bool dictionaryUsable = dictionaryBits >= 0 && dictionaryBits <= kMaxDictionaryBits;
    const uint64_t bitLimit = state.streamSize * 8;
    uint8_t* const historyStart = run.historyStart;
    uint8_t* const outputEnd = run.outputEnd;
    const uint64_t pauseBits = run.pauseBits;
    const uint8_t* const pauseCursor = run.pauseCursor;
    uint8_t* cursor = run.cursor;
    if constexpr (std::is_same_v<Walks, IndexWalks>) {
        if (literalMode == 0)
            explodeFast<true, Streaming>(state, run, cursor);
        else
            explodeFast<false, Streaming>(state, run, cursor);
    }
    // The next item's first kHeadBits or more, from what is left of the
    // last window where it holds them (always after a copy): the flag and
    // the length code are read while the next window is still being loaded.
    uint64_t head = window(state.streamStart, state.streamSize, state.bitPosition);
    // The length code's entry for the next item, should it be a copy, looked
    // up as soon as its bits are known: after a copy, before the copy's
    // bytes are written, so that the load runs beside the stores.
    uint32_t lengthEntry = Walks::length(lowBits(head >> 1, kDclLengthPeek));
    for (;;) {
        if constexpr (Streaming) {
            if (pausesBefore(state.bitPosition, cursor, pauseBits, pauseCursor)) {
                run.paused = true;
                break;
            }
        }
        const uint64_t itemStart = state.bitPosition;
        const uint64_t bits = window(state.streamStart, state.streamSize, itemStart);
        // Every bit of the window lies in the stream: no item that starts
        // here runs past its end.
        const bool bitsInStream = itemStart + 57 <= bitLimit;
        if ((head & 1) == 0) {
            // Literals, as many as the window holds, while no copy comes. A
            // streaming run checks its pause once per window: an item starts
            // only with 8 given bytes at hand, which hold every literal of its
            // window, and the room kept for the longest item holds them too.
            Status fault = Status::Ok;
            if (bitsInStream && outputEnd - cursor >= kLiteralsRoom) {
                // Far from both ends: every literal of the window has its bits
                // and its room, so only the codes are checked.
                int used = 0;
                do {
                    if (literalMode == 0) {
                        *cursor++ = static_cast<uint8_t>(bits >> (used + 1));
                        used += 9;
                        continue;
                    }
                    const uint32_t entry = Walks::literal(lowBits(bits >> (used + 1), kDclLiteralPeek));
                    if (dclIndexedLength(entry) == 0) {
                        fault = Status::UnknownLiteral;
                        break;
                    }
                    *cursor++ = static_cast<uint8_t>(dclIndexedValue(entry));
                    used += 1 + static_cast<int>(dclIndexedLength(entry));
                } while (used <= kLiteralsWithin && ((bits >> used) & 1) == 0);
                state.bitPosition = itemStart + static_cast<uint64_t>(used);
                if (fault != Status::Ok) {
                    run.status = fault;
                    break;
                }
                head = used <= 57 - kHeadBits ? bits >> used : window(state.streamStart, state.streamSize, state.bitPosition);
                lengthEntry = Walks::length(lowBits(head >> 1, kDclLengthPeek));
                continue;
            }
            for (int used = 0;;) {
                uint8_t literal;
                if (literalMode == 0) {
                    literal = static_cast<uint8_t>(bits >> (used + 1));
                    used += 9;
                } else {
                    const uint32_t entry = Walks::literal(lowBits(bits >> (used + 1), kDclLiteralPeek));
                    if (dclIndexedLength(entry) == 0) {
                        fault = Status::UnknownLiteral;
                        break;
                    }
                    literal = static_cast<uint8_t>(dclIndexedValue(entry));
                    used += 1 + static_cast<int>(dclIndexedLength(entry));
                }
                state.bitPosition = itemStart + static_cast<uint64_t>(used);
                fault = putLiteral(cursor, outputEnd, state.bitPosition, bitLimit, literal);
                if (fault != Status::Ok || used > kLiteralsWithin || ((bits >> used) & 1) != 0) break;
            }
            if (fault != Status::Ok) {
                run.status = fault;
                break;
            }
            head = window(state.streamStart, state.streamSize, state.bitPosition);
            lengthEntry = Walks::length(lowBits(head >> 1, kDclLengthPeek));
            continue;
        }
        if (dclIndexedLength(lengthEntry) == 0) {
            run.status = Status::UnknownLength;
            break;
        }
        int used = 1 + static_cast<int>(dclIndexedLength(lengthEntry));
        const uint32_t lengthValue = dclIndexedValue(lengthEntry);
        const int extra = dclExtraBits(lengthValue);
        uint32_t length = dclBaseLength(lengthValue) + lowBits(bits >> used, extra);
        used += extra;
        if (length == kEndOfStreamLength) {
            state.bitPosition += static_cast<uint64_t>(used);
            run.ended = true;
            break;
        }
        const uint32_t distanceEntry = Walks::distance(lowBits(bits >> used, kDclDistancePeek));
        if (dclIndexedLength(distanceEntry) == 0) {
            run.status = Status::UnknownDistance;
            break;
        }
        used += static_cast<int>(dclIndexedLength(distanceEntry));
        int32_t low = 2;
        if (length != 2) {
            if (!dictionaryUsable) {
                run.status = Status::DictionarySizeOutOfRange;
                break;
            }
            low = dictionaryBits;
        }
        const uint32_t distance = ((dclIndexedValue(distanceEntry) << low) | lowBits(bits >> used, low)) + 1;
        state.bitPosition += static_cast<uint64_t>(used + low);
        head = bits >> (used + low);
        lengthEntry = Walks::length(lowBits(head >> 1, kDclLengthPeek));
        // Most copies: short, with their bits in the stream and their source
        // in the history.
        if (bitsInStream && copyFitsOverWords(cursor, historyStart, outputEnd, distance, length)) {
            copyOverWords(cursor, distance, length);
            cursor += length;
            continue;
        }
        const Status fault =
            putCopy<false>(cursor, historyStart, outputEnd, state.bitPosition, bitLimit, distance, length);
        if (fault != Status::Ok) {
            run.status = fault;
            break;
        }
    }
    run.cursor = cursor;
    caller = state;
}

// The item loop built for each walk, whole and streaming, with the walk
// inlined into it and the loop compiled for the walk's instruction set.
#if defined(PLOXEN_WALK_X86)
template <bool Streaming>
PLOXEN_AVX2 __attribute__((flatten)) void explodeAvx2(DclState& state, DclRun& run) {
    explodeItems<Avx2Walks, Streaming>(state, run);
}

template <bool Streaming>
PLOXEN_AVX512 __attribute__((flatten)) void explodeAvx512(DclState& state, DclRun& run) {
    explodeItems<Avx512Walks, Streaming>(state, run);
}

// The index form once more, for processors with AVX2 and BMI2: the bit
// buffer's shifts and masks with a count in any register (shrx, bzhi), and
// the copies' vector moves in three-operand form.
template <bool Streaming>
__attribute__((target("avx2,bmi,bmi2"), flatten)) void explodeIndexAvx2(DclState& state, DclRun& run) {
    explodeItems<IndexWalks, Streaming>(state, run);
}
#endif

template <bool Streaming>
DclItemLoop itemLoop(DclWalk walk) {
    switch (walk) {
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return explodeAvx2<Streaming>;
    case DclWalk::Avx512: return explodeAvx512<Streaming>;
    case DclWalk::IndexAvx2: return explodeIndexAvx2<Streaming>;
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return explodeItems<NeonWalks, Streaming>;
#endif
    case DclWalk::Index: return explodeItems<IndexWalks, Streaming>;
    default: return explodeItems<OneByOneWalks, Streaming>;
    }
}

// The row the index gives for one of the format's three tables; any other
// table is walked.
const DclCodeEntry* matchByIndex(DclCodeTable table, uint32_t peek) {
    uint32_t entry;
    if (table == dclLiteralTable()) {
        entry = dclIndexLiteral(peek);
        return dclIndexedLength(entry) == 0 ? nullptr : table + kDclLiteralRowOfValue[dclIndexedValue(entry)];
    }
    if (table == dclLengthTable())
        entry = dclIndexLength(peek);
    else if (table == dclDistanceTable())
        entry = dclIndexDistance(peek);
    else
        return dclMatchOneByOne(table, peek);
    return dclIndexedLength(entry) == 0 ? nullptr : table + dclIndexedRow(entry);
}

}  // namespace

uint32_t dclReadBits(const uint8_t* start, uint64_t size, int32_t n, uint64_t& bitPosition) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const uint32_t bits = lowBits(window(start, size, bitPosition), n);
    bitPosition += static_cast<uint64_t>(n);
    return bits;
}

uint32_t dclPeekBits(const uint8_t* start, uint64_t size, int32_t n, const uint64_t& bitPosition) {
    uint64_t copy = bitPosition;
    return dclReadBits(start, size, n, copy);
}

int32_t dclLookup(DclState& state, DclCodeTable table, int peekWidth) {
    const uint32_t peek = dclPeekBits(state.streamStart, state.streamSize, peekWidth, state.bitPosition);
    const DclCodeEntry* row = matchByIndex(table, peek);
    if (row == nullptr) return -1;
    state.bitPosition += row->codeLength;
    return row->value;
}

const char* dclWalkName(DclWalk walk) {
    switch (walk) {
    case DclWalk::Avx2: return "avx2";
    case DclWalk::Avx512: return "avx512";
    case DclWalk::Neon: return "neon";
    case DclWalk::Index: return "index";
    case DclWalk::IndexAvx2: return "index-avx2";
    default: return "one-by-one";
    }
}

bool dclWalkAvailable(DclWalk walk) {
    switch (walk) {
    case DclWalk::OneByOne:
    case DclWalk::Index: return true;
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return __builtin_cpu_supports("avx2");
    case DclWalk::Avx512: return __builtin_cpu_supports("avx512f");
    case DclWalk::IndexAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return true;
#endif
    default: return false;
    }
}

DclWalk dclBestWalk() {
    static const DclWalk best = dclWalkAvailable(DclWalk::IndexAvx2) ? DclWalk::IndexAvx2 : DclWalk::Index;
    return best;
}

bool dclRowsAheadFit(DclCodeTable table, int rowsAhead) {
    if (rowsAhead <= 8) return true;  // one step of eight rows: the padding covers it
    int rows = 0;
    while (table[rows].codeLength != kDclTerminatorLength) ++rows;
    return rowsAhead <= rows + 1 + kDclTablePadding;
}

const DclCodeEntry* dclMatchWith(DclWalk walk, DclCodeTable table, uint32_t peek, int rowsAhead) {
    // A vector form loads `rowsAhead` rows at once; a table too short for
    // that would be read past its end, so it is walked one row at a time.
    if (!dclWalkAvailable(walk) || !dclRowsAheadFit(table, rowsAhead)) walk = DclWalk::OneByOne;
    switch (walk) {
#if defined(PLOXEN_WALK_X86)
    case DclWalk::Avx2: return Avx2Walks::match(table, peek, rowsAhead);
    case DclWalk::Avx512: return Avx512Walks::match(table, peek, rowsAhead);
#elif defined(PLOXEN_WALK_NEON)
    case DclWalk::Neon: return NeonWalks::match(table, peek, rowsAhead);
#endif
    case DclWalk::Index:
    case DclWalk::IndexAvx2: return matchByIndex(table, peek);
    default: return dclMatchOneByOne(table, peek);
    }
}

DclResult dclExplode(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputSize) noexcept {
    return dclExplodeWith(dclBestWalk(), packed, packedSize, output, outputSize);
}

DclItemLoop dclItemLoop(DclWalk walk, bool streaming) {
    if (!dclWalkAvailable(walk)) walk = DclWalk::OneByOne;
    return streaming ? itemLoop<true>(walk) : itemLoop<false>(walk);
}

DclResult dclExplodeWith(DclWalk walk, const uint8_t* packed, size_t packedSize, uint8_t* output,
                         size_t outputSize) noexcept {
    DclResult result;
    if (!buffersUsable(packed, packedSize, output, outputSize)) {
        result.status = Status::InvalidArgument;
        return result;
    }
    // A header byte the packed bytes do not hold reads as 0.
    result.literalMode = static_cast<int8_t>(packedSize > 0 ? packed[0] : 0);
    result.dictionaryBits = static_cast<int8_t>(packedSize > 1 ? packed[1] : 0);

    const size_t header = packedSize > 2 ? 2 : packedSize;
    DclState state;
    state.streamStart = packed + header;
    state.streamSize = packedSize - header;
    state.bitPosition = 0;
    DclRun run;
    run.literalMode = result.literalMode;
    run.dictionaryBits = result.dictionaryBits;
    run.historyStart = output;
    run.cursor = output;
    run.outputEnd = output + outputSize;
    dclItemLoop(walk, false)(state, run);
    result.status = run.status;
    result.produced = static_cast<size_t>(run.cursor - output);
    result.consumed = header + static_cast<size_t>(std::min<uint64_t>(state.streamSize, (state.bitPosition + 7) / 8));
    return result;
}

}  // namespace ploxen::core
