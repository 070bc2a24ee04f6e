// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The streaming decoders: the same item loops as the whole-buffer decoders,
// run over an input buffer that holds what the caller has given and not yet
// decoded, into an output window that keeps the history copies reach back
// to.
//
// Input: the caller's bytes are staged in `input`. Until the last input
// has come, a run pauses before any item that starts within 8 bytes of the
// staged end, so every item is read from bits the stream really has; with
// the last input, bits past the end read as 0, as in the whole-buffer
// decoders.
//
// Output: items are decoded into `window`, and given to the caller from
// there. When the window is full, all but the last 4 KiB (and whatever the
// caller has not taken yet) slide out, so a copy always finds its source.
// Where the caller's output has room, items are decoded straight into it,
// and only the history a copy may reach (the last 4 KiB of the stream, 2 KiB
// for LZS) is then copied back into the window for the next call. A DCL run
// starts there once the output holds that history; an LZS run at once, its
// copies that reach back past what the run wrote taking their first bytes
// from the window, which ends with the byte just before (a 2 KiB reach
// makes those few).
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "common/codecs.h"
#include "common/block.h"
#include "common/buffers.h"
#include "common/chunks.h"
#include "unpack/copy_back.h"
#include "unpack/dcl.h"
#include "unpack/lzs.h"

namespace ploxen::core {
namespace {

constexpr size_t kHistory = kDclHistory;  // the farthest any copy reaches back
constexpr size_t kWindowSpan = 128 * 1024;  // decoded between two slides
constexpr size_t kInputSpan = 64 * 1024;    // staged input
constexpr size_t kItemBytes = 8;            // an item's bits always lie in the 8 bytes from its first
constexpr size_t kDclRoom = 519;            // the longest DCL copy, plus one
constexpr size_t kLzsRoom = 23;             // the longest LZS copy with a one-group length, plus one
constexpr size_t kDirectAtLeast = kDirectOutputAtLeast;  // the caller's room worth decoding straight into

}  // namespace

struct Unpacker {
    Codec format = Codec::Lzs;
    Block<uint8_t> input;  // kInputSpan bytes
    size_t inputLength = 0;
    uint64_t bitPosition = 0;  // in the staged input
    uint64_t bytesBefore = 0;  // stream bytes that left the staged input
    bool lastInput = false;

    Block<uint8_t> window;  // kHistory + kWindowSpan bytes
    size_t windowLength = 0;  // bytes decoded into the window
    size_t given = 0;         // of those, given to the caller
    uint64_t produced = 0;

    bool headerRead = false;
    int32_t literalMode = 0;
    int32_t dictionaryBits = 0;

    // An LZS copy whose length code or bytes did not fit one run.
    enum class LongToken { None, Groups, Copy } longToken = LongToken::None;
    uint32_t longOffset = 0;
    int64_t longLength = 0;

    bool ended = false;
    Status status = Status::Ok;
};

namespace {

uint64_t inputBits(const Unpacker& u) { return uint64_t{u.inputLength} * 8; }

void endStream(Unpacker& u, Status status) {
    u.ended = true;
    u.status = status;
}

// Where the stream stands in the caller's bytes: up to the byte that holds
// the last bit read, and no further than the input given.
uint64_t streamBytes(const Unpacker& u) {
    return u.bytesBefore + std::min<uint64_t>(u.inputLength, (u.bitPosition + 7) / 8);
}

// Drops the staged bytes already read once the rest is too few for the
// next item (a run pauses only then for input), so that little is moved.
void compactInput(Unpacker& u) {
    const size_t read = static_cast<size_t>(u.bitPosition >> 3);
    if (read == 0 || u.inputLength - read >= 2 * kItemBytes) return;
    std::memmove(u.input.data(), u.input.data() + read, u.inputLength - read);
    u.inputLength -= read;
    u.bitPosition -= uint64_t{read} * 8;
    u.bytesBefore += read;
}

// Slides given bytes out of the window, keeping the history copies need.
void slideWindow(Unpacker& u) {
    const size_t keepFrom = std::min(u.given, u.windowLength > kHistory ? u.windowLength - kHistory : 0);
    if (keepFrom == 0) return;
    std::memmove(u.window.data(), u.window.data() + keepFrom, u.windowLength - keepFrom);
    u.windowLength -= keepFrom;
    u.given -= keepFrom;
}

uint64_t pauseBits(const Unpacker& u) {
    if (u.lastInput) return UINT64_MAX;
    return u.inputLength >= kItemBytes ? uint64_t{u.inputLength - (kItemBytes - 1)} * 8 : 0;
}

bool readDclHeader(Unpacker& u) {
    if (u.inputLength < 2) {
        if (u.lastInput) endStream(u, Status::TruncatedInput);
        return false;
    }
    u.literalMode = static_cast<int8_t>(u.input[0]);
    u.dictionaryBits = static_cast<int8_t>(u.input[1]);
    u.headerRead = true;
    u.bitPosition = 16;
    if (u.dictionaryBits < 4 || u.dictionaryBits > 6) endStream(u, Status::DictionarySizeOutOfRange);
    return true;
}

// Where a run writes: the window, or the caller's output (for LZS, the
// window then holding the earlier bytes).
struct Target {
    uint8_t* historyStart;
    uint8_t* cursor;
    uint8_t* end;
    uint8_t* pauseCursor;
    Earlier earlier;
};

// Runs the DCL item loop into `t`; the bytes made are added to `made`.
bool runDclInto(Unpacker& u, const Target& t, size_t& made) {
    if (!u.headerRead) return readDclHeader(u);
    // The item loop reads the staged bytes from the first one not yet read.
    const size_t skip = static_cast<size_t>(u.bitPosition >> 3);
    DclState state;
    state.streamStart = u.input.data() + skip;
    state.streamSize = u.inputLength - skip;
    state.bitPosition = u.bitPosition & 7;
    DclRun run;
    run.literalMode = u.literalMode;
    run.dictionaryBits = u.dictionaryBits;
    run.historyStart = t.historyStart;
    run.cursor = t.cursor;
    run.outputEnd = t.end;
    run.pauseCursor = t.pauseCursor;
    const uint64_t pause = pauseBits(u);
    run.pauseBits = pause == UINT64_MAX ? pause : (pause > uint64_t{skip} * 8 ? pause - uint64_t{skip} * 8 : 0);
    static const DclItemLoop loop = dclItemLoop(dclBestWalk(), true);
    loop(state, run);
    const uint64_t before = u.bitPosition;
    u.bitPosition = uint64_t{skip} * 8 + state.bitPosition;
    made = static_cast<size_t>(run.cursor - t.cursor);
    u.produced += made;
    if (run.ended) endStream(u, Status::Ok);
    if (run.status != Status::Ok) endStream(u, run.status);
    return made != 0 || u.bitPosition != before || u.ended;
}

// A long LZS token whose length code is read, its bits ending at `end`: a
// copy from here on, unless those bits run past the input or the copy
// reaches back before the stream. Whether the stream goes on.
bool longLengthRead(Unpacker& u, uint64_t end) {
    u.longToken = Unpacker::LongToken::Copy;
    u.bitPosition = end;
    if (end > inputBits(u)) {
        endStream(u, Status::TruncatedInput);
        return false;
    }
    if (u.longOffset > u.produced) {
        endStream(u, Status::DictionaryUnderflow);
        return false;
    }
    return true;
}

// The rest of an LZS copy whose length code has more than one group: its
// groups as the input allows, then its bytes as `t` has room for (in the
// window, or in the caller's output), added to `made`.
bool runLongTokenInto(Unpacker& u, const Target& t, size_t& made) {
    LzsState state;
    state.inputStart = u.input.data();
    state.inputSize = u.inputLength;
    state.bitPosition = u.bitPosition;
    bool progress = false;
    if (u.longToken == Unpacker::LongToken::None) {
        // The token's first bits lie in the 8 bytes the run paused before.
        const uint32_t form = lzsReadBits(state, 2);
        u.longOffset = lzsReadBits(state, form == 3 ? 7 : 11);
        lzsReadBits(state, 4);  // 11 11: a long length code
        u.longLength = 8;
        u.longToken = Unpacker::LongToken::Groups;
        progress = true;
    }
    if (u.longToken == Unpacker::LongToken::Groups) {
        const uint64_t before = state.bitPosition;
        const bool whole = lzsReadGroups(state, u.lastInput ? UINT64_MAX : inputBits(u), u.longLength);
        progress = progress || state.bitPosition != before;
        if (whole && !longLengthRead(u, state.bitPosition)) return true;
    }
    u.bitPosition = state.bitPosition;
    if (u.longToken != Unpacker::LongToken::Copy) return progress;
    const size_t room = static_cast<size_t>(t.end - t.cursor);
    const size_t length = static_cast<size_t>(std::min<int64_t>(u.longLength, static_cast<int64_t>(room)));
    if (u.longOffset > static_cast<size_t>(t.cursor - t.historyStart))
        copyAcross(t.cursor, t.historyStart, t.earlier.end, u.longOffset, static_cast<uint32_t>(length));
    else
        copyBackOrZeros(t.cursor, u.longOffset, static_cast<uint32_t>(length));
    made += length;
    u.produced += length;
    u.longLength -= static_cast<int64_t>(length);
    if (u.longLength == 0) u.longToken = Unpacker::LongToken::None;
    return progress || length != 0;
}

bool runLongToken(Unpacker& u, size_t limit = SIZE_MAX) {
    uint8_t* const cursor = u.window.data() + u.windowLength;
    const Target t{u.window.data(), cursor, cursor + std::min(u.window.size() - u.windowLength, limit), nullptr, {}};
    size_t made = 0;
    const bool progress = runLongTokenInto(u, t, made);
    u.windowLength += made;
    return progress;
}

// Runs the LZS token loop into `t`; the bytes made are added to `made`. A
// long token it stops at is left for runLongToken, in the window.
bool runLzsInto(Unpacker& u, const Target& t, size_t& made, bool& longToken) {
    LzsState state;
    state.inputStart = u.input.data();
    state.inputSize = u.inputLength;
    state.bitPosition = u.bitPosition;
    LzsRun run;
    run.historyStart = t.historyStart;
    run.cursor = t.cursor;
    run.outputEnd = t.end;
    run.pauseCursor = t.pauseCursor;
    run.earlier = t.earlier;
    run.pauseBits = pauseBits(u);
    lzsRunTokens(state, run, true);
    const uint64_t before = u.bitPosition;
    u.bitPosition = state.bitPosition;
    made = static_cast<size_t>(run.cursor - t.cursor);
    u.produced += made;
    if (run.ended) endStream(u, Status::Ok);
    if (run.status != Status::Ok) endStream(u, run.status);
    longToken = run.longToken;
    if (run.longTokenRead) {
        // Its copy is all that is left of it.
        u.longOffset = run.longOffset;
        u.longLength = run.longLength;
        longToken = longLengthRead(u, run.longTokenEnd);
    }
    return made != 0 || u.bitPosition != before || u.ended;
}

// A run into the window, of at most about `limit` bytes.
bool runInWindow(Unpacker& u, size_t limit = SIZE_MAX) {
    if (u.format == Codec::Lzs && u.longToken != Unpacker::LongToken::None) return runLongToken(u, limit);
    const size_t room = u.format == Codec::Dcl ? kDclRoom : kLzsRoom;
    uint8_t* const cursor = u.window.data() + u.windowLength;
    uint8_t* const end = u.window.data() + u.window.size();
    uint8_t* pauseCursor = end - room;
    if (limit < static_cast<size_t>(pauseCursor - cursor)) pauseCursor = cursor + limit;
    const Target t{u.window.data(), cursor, end, pauseCursor, {}};
    size_t made = 0;
    bool longToken = false;
    bool progress = u.format == Codec::Dcl ? runDclInto(u, t, made) : runLzsInto(u, t, made, longToken);
    u.windowLength += made;
    if (longToken) progress = runLongToken(u, limit) || progress;
    return progress;
}

// The history a copy of the unpacker's format may reach.
size_t historyOf(const Unpacker& u) { return u.format == Codec::Dcl ? kHistory : kLzsHistory; }

// Whether the next run may write straight into the caller's output: the
// window has nothing left to give (so it ends with the byte before the
// output's next one), the output has room worth the run, and for DCL it
// holds the history a copy may reach.
bool canRunDirect(const Unpacker& u, size_t outputSize, const StreamStep& step) {
    if (u.ended || u.given != u.windowLength || u.longToken == Unpacker::LongToken::Groups) return false;
    if (u.format == Codec::Dcl &&
        (!u.headerRead || step.produced < std::min<uint64_t>(kHistory, u.produced)))
        return false;
    return outputSize - step.produced >= kDirectAtLeast;
}

// Runs straight into the caller's output, long LZS copies included, while
// they make progress and it has room; the window then keeps the last bytes
// as history, which it holds at least of, or all the stream so far.
bool runDirect(Unpacker& u, uint8_t* output, size_t outputSize, StreamStep& step) {
    const size_t room = u.format == Codec::Dcl ? kDclRoom : kLzsRoom;
    uint8_t* const directStart = output + step.produced;
    // DCL: all the stream so far when it started in this output, else the
    // 4 KiB it reaches, lies before the cursor. LZS: what the run wrote,
    // after the window's bytes.
    const bool lzs = u.format == Codec::Lzs;
    const Earlier earlier = lzs ? Earlier{u.window.data() + u.windowLength, u.windowLength} : Earlier{};
    bool progress = false;
    for (bool ran = true; ran && !u.ended && outputSize - step.produced >= room;) {
        size_t made = 0;
        ran = false;
        uint8_t* const cursor = output + step.produced;
        uint8_t* const historyStart = lzs ? directStart : step.produced == u.produced ? output : cursor - kHistory;
        if (u.longToken == Unpacker::LongToken::None) {
            const Target t{historyStart, cursor, output + outputSize, output + outputSize - room, earlier};
            bool longToken = false;
            ran = u.format == Codec::Dcl ? runDclInto(u, t, made) : runLzsInto(u, t, made, longToken);
            step.produced += made;
            if (!longToken) {
                progress = progress || ran;
                continue;
            }
        }
        made = 0;
        const Target t{historyStart, output + step.produced, output + outputSize, nullptr, earlier};
        ran = runLongTokenInto(u, t, made) || ran;
        step.produced += made;
        progress = progress || ran;
    }
    // The history: the last of the window's bytes, then what the run wrote.
    const size_t wrote = static_cast<size_t>(output + step.produced - directStart);
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(historyOf(u), u.produced));
    if (wrote < keep) {
        const size_t fromWindow = keep - wrote;
        std::memmove(u.window.data(), u.window.data() + u.windowLength - fromWindow, fromWindow);
        std::memcpy(u.window.data() + fromWindow, directStart, wrote);
    } else {
        std::memcpy(u.window.data(), output + step.produced - keep, keep);
    }
    u.windowLength = keep;
    u.given = keep;
    return progress;
}

// Room for the longest item the next run may write, sliding if need be.
bool haveRoom(Unpacker& u) {
    const size_t need = u.format == Codec::Dcl ? kDclRoom : kLzsRoom;
    if (u.window.size() - u.windowLength >= need) return true;
    slideWindow(u);
    if (u.longToken == Unpacker::LongToken::Copy) return u.windowLength < u.window.size();
    return u.window.size() - u.windowLength >= need;
}

// A run pauses before an item that starts in the last 7 bytes given, as
// the item might need bits still to come. When the caller has given the
// whole stream but has not said so, those bytes may hold the last items
// and the end marker: a trial run reads them as if no input followed, and
// is kept when it reaches the end marker on given bits alone (whatever
// follows could not change those items), else undone. So a stream ends as
// soon as its last byte is given.
bool endsOnGivenBits(Unpacker& u, size_t limit = SIZE_MAX) {
    if (u.ended || u.lastInput || u.longToken != Unpacker::LongToken::None || !haveRoom(u)) return false;
    if (u.format == Codec::Dcl && !u.headerRead) return false;
    // What a run changes; the window's bytes past its length are scratch.
    struct Saved {
        uint64_t bitPosition;
        size_t windowLength;
        uint64_t produced;
    } const before{u.bitPosition, u.windowLength, u.produced};
    u.lastInput = true;
    const bool ran = runInWindow(u, limit);
    if (ran && u.ended && u.status == Status::Ok && u.bitPosition <= inputBits(u) &&
        u.longToken == Unpacker::LongToken::None) {
        u.lastInput = false;
        return true;
    }
    u.lastInput = false;
    u.bitPosition = before.bitPosition;
    u.windowLength = before.windowLength;
    u.produced = before.produced;
    u.longToken = Unpacker::LongToken::None;
    u.longOffset = 0;
    u.longLength = 0;
    u.ended = false;
    u.status = Status::Ok;
    return false;
}

}  // namespace

void UnpackerCloser::operator()(Unpacker* unpacker) const noexcept { delete unpacker; }

Status createUnpacker(Codec format, UnpackerHandle& unpacker) noexcept {
    unpacker.reset();
    if (format != Codec::Lzs && format != Codec::Dcl) return Status::InvalidArgument;
    UnpackerHandle made(new (std::nothrow) Unpacker);
    // Staged input and decoded bytes are read only where written.
    if (!made || !made->input.allocateUnset(kInputSpan) || !made->window.allocateUnset(kHistory + kWindowSpan))
        return Status::NoMemory;
    made->format = format;
    unpacker = std::move(made);
    return Status::Ok;
}

StreamStep unpackStream(Unpacker& u, const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                        bool lastInput) noexcept {
    StreamStep step;
    if (!buffersUsable(input, inputSize, output, outputSize)) {
        step.status = Status::InvalidArgument;
        return step;
    }
    for (;;) {
        // Give out what is decoded.
        const size_t give = giveOut(u.window.data() + u.given, u.windowLength - u.given, output, outputSize, step);
        u.given += give;
        if (u.ended) break;

        // Take input, unless the last has come.
        size_t take = 0;
        if (!u.lastInput) {
            compactInput(u);
            take = takeIn(input, inputSize, u.input.data() + u.inputLength, u.input.size() - u.inputLength, step);
            u.inputLength += take;
            u.lastInput = lastInput && step.consumed == inputSize;
        }

        // With the caller's output full, nothing is decoded ahead (it would
        // only be copied out of the window on the next call) but one item,
        // once the window is drained: when that is the end marker, the
        // stream finishes in this call, as its last byte was given.
        if (outputSize != 0 && step.produced == outputSize) {
            const bool drained = u.given == u.windowLength;
            if (drained && haveRoom(u) && runInWindow(u, 0)) continue;
            if (give != 0 || take != 0) continue;
            if (drained) endsOnGivenBits(u, 0);
            break;
        }
        bool decoded;
        if (canRunDirect(u, outputSize, step)) {
            decoded = runDirect(u, output, outputSize, step);
        } else {
            // While the caller's output has room to decode DCL straight into,
            // the window takes only what gives it the history to start.
            const bool soonDirect = u.format == Codec::Dcl && outputSize - step.produced >= kHistory + kDirectAtLeast;
            decoded = haveRoom(u) && runInWindow(u, soonDirect ? historyOf(u) : SIZE_MAX);
        }
        if (give == 0 && take == 0 && !decoded && !endsOnGivenBits(u)) break;
    }
    if (u.ended && u.given == u.windowLength) {
        step.finished = true;
        step.status = u.status;
    }
    return step;
}

StreamTotals unpackerTotals(const Unpacker& u) noexcept {
    StreamTotals totals;
    totals.consumed = streamBytes(u);
    totals.produced = u.produced;
    totals.headerRead = u.headerRead;
    totals.literalMode = u.literalMode;
    totals.dictionaryBits = u.dictionaryBits;
    return totals;
}

}  // namespace ploxen::core
