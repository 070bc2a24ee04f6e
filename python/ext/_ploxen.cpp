// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The extension behind the ploxen package: thin calls into libploxen's C
// interface, with the interpreter lock released while the library works.
// Statuses come back as numbers; the Python layer turns them into
// exceptions, so the rules for errors live in one place.
//
// Written against CPython's limited API of 3.11 (the buffer protocol joined
// it then), so one build serves every CPython from 3.11 on.
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ploxen/ploxen.h"

// Nothing here may throw into the interpreter: buffers come from malloc and
// a failed allocation is answered with MemoryError.
namespace {

// Work on fewer bytes than this keeps the interpreter lock: releasing it
// costs more than the call.
constexpr Py_ssize_t kReleaseAbove = 8192;

// Growth of an output whose size is not known: from the hint, else from a
// guess of 4 bytes out for each byte in, doubling as needed.
constexpr size_t kStep = 64 * 1024;

// Holds a buffer taken from an argument and gives it back at scope end.
struct HeldBuffer {
    Py_buffer view{};
    bool held = false;
    ~HeldBuffer() {
        if (held) PyBuffer_Release(&view);
    }
    const uint8_t* data() const { return static_cast<const uint8_t*>(view.buf); }
    size_t size() const { return static_cast<size_t>(view.len); }
};

bool takeBuffer(PyObject* object, HeldBuffer& buffer, int flags = PyBUF_SIMPLE) {
    if (PyObject_GetBuffer(object, &buffer.view, flags) != 0) return false;
    buffer.held = true;
    return true;
}

// Runs `work` with the interpreter lock released when the data is large.
template <typename Work>
void runReleased(Py_ssize_t size, Work work) {
    if (size > kReleaseAbove) {
        Py_BEGIN_ALLOW_THREADS work();
        Py_END_ALLOW_THREADS
    } else {
        work();
    }
}

// An output buffer that grows without clearing what it adds: its pages are
// touched only when the decoder writes them.
struct GrowingOutput {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    GrowingOutput() = default;
    GrowingOutput(const GrowingOutput&) = delete;
    GrowingOutput& operator=(const GrowingOutput&) = delete;
    ~GrowingOutput() { std::free(bytes); }
    bool resize(size_t wanted) {
        void* grown = std::realloc(bytes, wanted == 0 ? 1 : wanted);
        if (grown == nullptr) return false;
        bytes = static_cast<uint8_t*>(grown);
        size = wanted;
        return true;
    }
    PyObject* toBytes(size_t length) const {
        return PyBytes_FromStringAndSize(length == 0 ? "" : reinterpret_cast<const char*>(bytes),
                                         static_cast<Py_ssize_t>(length));
    }
};

// A lock per object, as the standard library's compressor objects have:
// one native coder is never run by two threads at once. Taken without
// waiting when free, else with the interpreter lock released while waiting.
void lockObject(PyThread_type_lock lock) {
    if (!PyThread_acquire_lock(lock, NOWAIT_LOCK)) {
        Py_BEGIN_ALLOW_THREADS PyThread_acquire_lock(lock, WAIT_LOCK);
        Py_END_ALLOW_THREADS
    }
}

struct HeldLock {
    PyThread_type_lock lock;
    explicit HeldLock(PyThread_type_lock l) : lock(l) { lockObject(lock); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { PyThread_release_lock(lock); }
};

// ---- One-shot ----

struct Decoded {
    ploxen_status status = PLOXEN_OK;
    size_t produced = 0;
    uint64_t consumed = 0;
    bool noMemory = false;
};

enum class Whole { Done, Overflow, NoRoom };

// The whole stream in one call into `size` bytes: Overflow when it holds
// more, NoRoom when that many bytes can't be had (a hint or a guess too
// large: the caller grows the output instead).
Whole decodeWhole(int codec, const HeldBuffer& in, size_t size, GrowingOutput& out, Decoded& d) {
    if (!out.resize(size)) return Whole::NoRoom;
    ploxen_decode_result r{};
    r.struct_size = sizeof r;
    d.status = codec == PLOXEN_LZS ? ploxen_lzs_unpack(in.data(), in.size(), out.bytes, out.size, &r)
                                   : ploxen_dcl_explode(in.data(), in.size(), out.bytes, out.size, &r);
    d.produced = r.produced;
    d.consumed = r.consumed;
    return d.status == PLOXEN_OUTPUT_OVERFLOW ? Whole::Overflow : Whole::Done;
}

// The whole stream through the streaming decoder, into an output that
// doubles as it fills: each byte is decoded once, whatever the size.
void decodeGrowing(int codec, const HeldBuffer& in, size_t start, GrowingOutput& out, Decoded& d) {
    ploxen_unpacker* unpacker = nullptr;
    d.status = ploxen_unpacker_create(codec, &unpacker);
    d.produced = 0;
    if (d.status != PLOXEN_OK) return;
    if (!out.resize(start)) d.noMemory = true;
    size_t taken = 0;
    ploxen_stream_step step{};
    step.struct_size = sizeof step;
    while (!d.noMemory) {
        if (d.produced == out.size && !out.resize(out.size * 2)) {
            d.noMemory = true;
            break;
        }
        d.status = ploxen_unpacker_step(unpacker, in.data() + taken, in.size() - taken, out.bytes + d.produced,
                                        out.size - d.produced, 1, &step);
        taken += step.consumed;
        d.produced += step.produced;
        if (step.finished) break;
    }
    ploxen_stream_totals totals{};
    totals.struct_size = sizeof totals;
    ploxen_unpacker_totals(unpacker, &totals);
    d.consumed = totals.consumed;
    ploxen_unpacker_free(unpacker);
}

// decode(codec, data, size_hint) -> (status, bytes, consumed): one whole
// stream, bytes produced before a fault included. With a hint, or for a
// small stream, the whole-buffer decoder (a small one retried in a larger
// buffer when it overflows: cheap at that size); otherwise, or when the
// hint was short or too large to allocate, the streaming decoder into a
// growing output.
PyObject* decode(PyObject*, PyObject* args) {
    int codec = 0;
    PyObject* data = nullptr;
    Py_ssize_t hint = 0;
    if (!PyArg_ParseTuple(args, "iOn", &codec, &data, &hint)) return nullptr;
    if (codec != PLOXEN_LZS && codec != PLOXEN_DCL) {
        PyErr_SetString(PyExc_ValueError, "unknown codec");
        return nullptr;
    }
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    GrowingOutput out;
    Decoded d;
    constexpr size_t kSmallStream = 64 * 1024;
    // The streaming decoder takes a DCL stream only with a dictionary size
    // of 4, 5 or 6, where the whole-buffer one goes on until a copy needs
    // it: the same rule for every size of stream, the streaming one's.
    if (codec == PLOXEN_DCL && in.size() >= 2 && (in.data()[1] < 4 || in.data()[1] > 6)) {
        return Py_BuildValue("(iy#K)", static_cast<int>(PLOXEN_DICTIONARY_SIZE_OUT_OF_RANGE), "", Py_ssize_t{0},
                             2ULL);
    }
    // With a hint, the stream is decoded straight into the bytes object
    // returned: with an exact hint the output is never copied, and memory
    // peaks at input plus output.
    if (hint > 0) {
        PyObject* direct = PyBytes_FromStringAndSize(nullptr, hint);
        if (direct == nullptr) {
            PyErr_Clear();  // a hint too large to allocate: the output grows instead
        } else {
            ploxen_decode_result r{};
            r.struct_size = sizeof r;
            ploxen_status status = PLOXEN_OK;
            char* target = PyBytes_AsString(direct);
            runReleased(in.view.len, [&] {
                status = codec == PLOXEN_LZS
                             ? ploxen_lzs_unpack(in.data(), in.size(), target, static_cast<size_t>(hint), &r)
                             : ploxen_dcl_explode(in.data(), in.size(), target, static_cast<size_t>(hint), &r);
            });
            if (status != PLOXEN_OUTPUT_OVERFLOW) {
                PyObject* bytes = r.produced == static_cast<size_t>(hint)
                                      ? direct
                                      : PyBytes_FromStringAndSize(target, static_cast<Py_ssize_t>(r.produced));
                if (bytes != direct) Py_DECREF(direct);
                if (bytes == nullptr) return nullptr;
                return Py_BuildValue("(iNK)", static_cast<int>(status), bytes,
                                     static_cast<unsigned long long>(r.consumed));
            }
            Py_DECREF(direct);  // the hint was short: the output grows instead
        }
    }
    runReleased(in.view.len, [&] {
        if (hint <= 0 && in.size() <= kSmallStream) {
            Whole whole = Whole::Overflow;
            for (size_t size = in.size() * 4 + 256; whole == Whole::Overflow; size *= 4)
                whole = decodeWhole(codec, in, size, out, d);
            if (whole == Whole::Done) return;
        }
        decodeGrowing(codec, in, std::max(in.size() * 4, kStep), out, d);
    });
    if (d.noMemory) return PyErr_NoMemory();
    PyObject* bytes = out.toBytes(d.produced);
    if (bytes == nullptr) return nullptr;
    return Py_BuildValue("(iNK)", static_cast<int>(d.status), bytes, static_cast<unsigned long long>(d.consumed));
}

// pack(codec, data, level, coded, dictionary) -> (status, bytes)
PyObject* pack(PyObject*, PyObject* args) {
    int codec = 0;
    PyObject* data = nullptr;
    int level = 0;
    int coded = 0;
    unsigned int dictionary = 0;
    if (!PyArg_ParseTuple(args, "iOiiI", &codec, &data, &level, &coded, &dictionary)) return nullptr;
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    ploxen_pack_options options{};
    options.struct_size = sizeof options;
    options.level = level;
    options.coded_literals = coded;
    options.dictionary_size = dictionary;
    const size_t bound = codec == PLOXEN_LZS ? ploxen_lzs_pack_bound(in.size())
                                             : ploxen_dcl_implode_bound(in.size(), &options);
    if (bound == 0) {
        const int status = codec == PLOXEN_LZS ? PLOXEN_NO_MEMORY : PLOXEN_INVALID_ARGUMENT;
        return Py_BuildValue("(iy#)", status, "", Py_ssize_t{0});
    }
    GrowingOutput out;
    if (!out.resize(bound)) return PyErr_NoMemory();
    size_t produced = 0;
    ploxen_status status = PLOXEN_OK;
    runReleased(in.view.len, [&] {
        status = codec == PLOXEN_LZS ? ploxen_lzs_pack(in.data(), in.size(), out.bytes, out.size, &options, &produced)
                 : codec == PLOXEN_DCL
                     ? ploxen_dcl_implode(in.data(), in.size(), out.bytes, out.size, &options, &produced)
                     : PLOXEN_INVALID_ARGUMENT;
    });
    PyObject* bytes = out.toBytes(produced);
    if (bytes == nullptr) return nullptr;
    return Py_BuildValue("(iN)", static_cast<int>(status), bytes);
}

PyObject* statusText(PyObject*, PyObject* args) {
    int status = 0;
    if (!PyArg_ParseTuple(args, "i", &status)) return nullptr;
    return PyUnicode_FromString(ploxen_status_text(status));
}

// type_of(type_byte) -> (name or None, extension or None)
PyObject* typeOf(PyObject*, PyObject* args) {
    unsigned int type = 0;
    if (!PyArg_ParseTuple(args, "I", &type)) return nullptr;
    if (type > 255) {
        PyErr_SetString(PyExc_ValueError, "a type byte is 0 to 255");
        return nullptr;
    }
    const char* name = ploxen_type_name(static_cast<uint8_t>(type));
    const char* extension = ploxen_type_extension(static_cast<uint8_t>(type));
    return Py_BuildValue("(zz)", name, extension);
}

PyObject* version(PyObject*, PyObject*) {
    return Py_BuildValue("(sI)", ploxen_version(), static_cast<unsigned int>(ploxen_version_number()));
}

// Sets the Python error for a status a call refused: MemoryError for
// NO_MEMORY, ValueError for the rest (a wrong option). Returns false.
bool setRefusal(ploxen_status status) {
    if (status == PLOXEN_NO_MEMORY)
        PyErr_NoMemory();
    else
        PyErr_SetString(PyExc_ValueError, ploxen_status_text(status));
    return false;
}

// ---- Streams in pieces ----

struct StreamObject {
    PyObject_HEAD
    ploxen_unpacker* unpacker;
    ploxen_packer* packer;
    PyThread_type_lock lock;  // held around every call into the native coder
};

void streamDealloc(PyObject* self) {
    auto* s = reinterpret_cast<StreamObject*>(self);
    ploxen_unpacker_free(s->unpacker);
    ploxen_packer_free(s->packer);
    if (s->lock != nullptr) PyThread_free_lock(s->lock);
    PyTypeObject* type = Py_TYPE(self);
    auto freeSlot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    freeSlot(self);
    Py_DECREF(type);
}

// The object's lock, made at its first initialisation (under the
// interpreter lock, so once); null with MemoryError set when it can't be.
PyThread_type_lock streamLock(StreamObject* s) {
    if (s->lock == nullptr && (s->lock = PyThread_allocate_lock()) == nullptr) PyErr_NoMemory();
    return s->lock;
}

// Unpacker(codec)
int unpackerInit(PyObject* self, PyObject* args, PyObject*) {
    int codec = 0;
    if (!PyArg_ParseTuple(args, "i", &codec)) return -1;
    auto* s = reinterpret_cast<StreamObject*>(self);
    if (streamLock(s) == nullptr) return -1;
    ploxen_status status = PLOXEN_OK;
    {
        HeldLock held(s->lock);
        ploxen_unpacker_free(s->unpacker);
        s->unpacker = nullptr;
        status = ploxen_unpacker_create(codec, &s->unpacker);
    }
    return status == PLOXEN_OK || setRefusal(status) ? 0 : -1;
}

// step(data, room, last) -> (status, consumed, bytes, finished): gives up to
// `room` bytes of output, taking input as it goes.
PyObject* unpackerStep(PyObject* self, PyObject* args) {
    PyObject* data = nullptr;
    Py_ssize_t room = 0;
    int last = 0;
    if (!PyArg_ParseTuple(args, "Onp", &data, &room, &last)) return nullptr;
    if (room < 0) {
        PyErr_SetString(PyExc_ValueError, "the room for output is a size in bytes");
        return nullptr;
    }
    auto* s = reinterpret_cast<StreamObject*>(self);
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    GrowingOutput out;
    if (!out.resize(static_cast<size_t>(room))) return PyErr_NoMemory();
    if (s->lock == nullptr) {
        PyErr_SetString(PyExc_ValueError, "unpacker not initialised");
        return nullptr;
    }
    size_t taken = 0;
    size_t made = 0;
    ploxen_stream_step step{};
    step.struct_size = sizeof step;
    ploxen_status status = PLOXEN_OK;
    {
        HeldLock held(s->lock);
        if (s->unpacker == nullptr) {
            PyErr_SetString(PyExc_ValueError, "unpacker not initialised");
            return nullptr;
        }
        runReleased(std::max(in.view.len, room), [&] {
            // Until the output is full, the input is all taken, or the stream ends.
            do {
                status = ploxen_unpacker_step(s->unpacker, in.data() + taken, in.size() - taken, out.bytes + made,
                                              static_cast<size_t>(room) - made, last, &step);
                taken += step.consumed;
                made += step.produced;
            } while (!step.finished && made < static_cast<size_t>(room) && (step.consumed != 0 || step.produced != 0));
        });
    }
    PyObject* bytes = out.toBytes(made);
    if (bytes == nullptr) return nullptr;
    return Py_BuildValue("(inNO)", static_cast<int>(status), static_cast<Py_ssize_t>(taken), bytes,
                         step.finished ? Py_True : Py_False);
}

// totals() -> (consumed, produced)
PyObject* streamTotals(PyObject* self, PyObject*) {
    auto* s = reinterpret_cast<StreamObject*>(self);
    ploxen_stream_totals totals{};
    totals.struct_size = sizeof totals;
    ploxen_status status = PLOXEN_INVALID_ARGUMENT;
    if (s->lock != nullptr) {
        HeldLock held(s->lock);
        status = s->unpacker != nullptr ? ploxen_unpacker_totals(s->unpacker, &totals)
                                        : ploxen_packer_totals(s->packer, &totals);
    }
    if (status != PLOXEN_OK) {
        setRefusal(status);
        return nullptr;
    }
    return Py_BuildValue("(KK)", static_cast<unsigned long long>(totals.consumed),
                         static_cast<unsigned long long>(totals.produced));
}

// Packer(codec, level, coded, dictionary)
int packerInit(PyObject* self, PyObject* args, PyObject*) {
    int codec = 0;
    int level = 0;
    int coded = 0;
    unsigned int dictionary = 0;
    if (!PyArg_ParseTuple(args, "iiiI", &codec, &level, &coded, &dictionary)) return -1;
    auto* s = reinterpret_cast<StreamObject*>(self);
    if (streamLock(s) == nullptr) return -1;
    ploxen_pack_options options{};
    options.struct_size = sizeof options;
    options.level = level;
    options.coded_literals = coded;
    options.dictionary_size = dictionary;
    ploxen_status status = PLOXEN_OK;
    {
        HeldLock held(s->lock);
        ploxen_packer_free(s->packer);
        s->packer = nullptr;
        status = ploxen_packer_create(codec, &options, &s->packer);
    }
    return status == PLOXEN_OK || setRefusal(status) ? 0 : -1;
}

// step(data, last) -> bytes: takes all the input and gives what it packs to
// (with `last`, the whole rest of the stream).
PyObject* packerStep(PyObject* self, PyObject* args) {
    PyObject* data = nullptr;
    int last = 0;
    if (!PyArg_ParseTuple(args, "Op", &data, &last)) return nullptr;
    auto* s = reinterpret_cast<StreamObject*>(self);
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    if (s->lock == nullptr) {
        PyErr_SetString(PyExc_ValueError, "packer not initialised");
        return nullptr;
    }
    GrowingOutput out;
    size_t made = 0;
    bool noMemory = false;
    ploxen_status status = PLOXEN_OK;
    {
        HeldLock held(s->lock);
        if (s->packer == nullptr) {
            PyErr_SetString(PyExc_ValueError, "packer not initialised");
            return nullptr;
        }
        runReleased(in.view.len, [&] {
            if (!out.resize(in.size() / 2 + kStep)) {
                noMemory = true;
                return;
            }
            size_t taken = 0;
            ploxen_stream_step step{};
            step.struct_size = sizeof step;
            for (;;) {
                if (out.size - made < kStep && !out.resize(out.size * 2)) {
                    noMemory = true;
                    return;
                }
                status = ploxen_packer_step(s->packer, in.data() + taken, in.size() - taken, out.bytes + made,
                                            out.size - made, last, &step);
                taken += step.consumed;
                made += step.produced;
                if (status != PLOXEN_OK || step.finished) break;
                if (!last && taken == in.size() && step.produced == 0) break;
            }
        });
    }
    if (noMemory) return PyErr_NoMemory();
    if (status != PLOXEN_OK) {
        setRefusal(status);
        return nullptr;
    }
    return out.toBytes(made);
}

PyMethodDef unpackerMethods[] = {
    {"step", unpackerStep, METH_VARARGS, "step(data, room, last) -> (status, consumed, bytes, finished)"},
    {"totals", streamTotals, METH_NOARGS, "totals() -> (consumed, produced)"},
    {nullptr, nullptr, 0, nullptr}};

PyMethodDef packerMethods[] = {{"step", packerStep, METH_VARARGS, "step(data, last) -> bytes"},
                               {"totals", streamTotals, METH_NOARGS, "totals() -> (consumed, produced)"},
                               {nullptr, nullptr, 0, nullptr}};

PyType_Slot unpackerSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(streamDealloc)},
                               {Py_tp_init, reinterpret_cast<void*>(unpackerInit)},
                               {Py_tp_methods, unpackerMethods},
                               {Py_tp_doc, const_cast<char*>("Unpacker(codec): one stream's decoder")},
                               {0, nullptr}};

PyType_Slot packerSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(streamDealloc)},
                             {Py_tp_init, reinterpret_cast<void*>(packerInit)},
                             {Py_tp_methods, packerMethods},
                             {Py_tp_doc, const_cast<char*>("Packer(codec, level, coded, dictionary)")},
                             {0, nullptr}};

PyType_Spec unpackerSpec = {"ploxen._ploxen.Unpacker", sizeof(StreamObject), 0, Py_TPFLAGS_DEFAULT, unpackerSlots};
PyType_Spec packerSpec = {"ploxen._ploxen.Packer", sizeof(StreamObject), 0, Py_TPFLAGS_DEFAULT, packerSlots};

// ---- Archives ----

// Reads run with the interpreter lock released, on the native archive and
// the volume's buffer; close() while uses are in progress only marks the
// archive closed, and the last use to finish frees it. Every method takes
// its arguments first (turning them into numbers, paths or buffers can run
// Python code, which may close the archive), then counts its use, and only
// then takes the native pointer. The counts and the pointer are touched
// only under the interpreter lock.
struct ArchiveObject {
    PyObject_HEAD
    ploxen_archive* archive;
    PyObject* volumeBytes;  // the object whose buffer the archive reads, kept alive
    Py_buffer volumeView;
    bool volumeHeld;
    Py_ssize_t readers;  // uses in progress
    bool closing;        // closed while uses were in progress
    bool opening;        // __init__ is opening it (with the interpreter lock released)
};

void releaseArchive(ArchiveObject* a) {
    ploxen_archive_close(a->archive);
    a->archive = nullptr;
    a->closing = false;
    if (a->volumeHeld) PyBuffer_Release(&a->volumeView);
    a->volumeHeld = false;
    Py_CLEAR(a->volumeBytes);
}

void archiveDealloc(PyObject* self) {
    releaseArchive(reinterpret_cast<ArchiveObject*>(self));
    PyTypeObject* type = Py_TYPE(self);
    auto freeSlot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    freeSlot(self);
    Py_DECREF(type);
}

// A path as the file system takes it (its encoding, surrogate escapes
// undone), refused with ValueError when it holds a NUL. Null on error.
PyObject* fileSystemPath(PyObject* path) {
    PyObject* encoded = nullptr;
    if (!PyUnicode_FSConverter(path, &encoded)) return nullptr;
    return encoded;
}

// A volume's buffer taken for an archive being opened, given back unless
// the archive keeps it.
struct VolumeBuffer {
    PyObject* object = nullptr;
    Py_buffer view{};
    bool held = false;
    VolumeBuffer() = default;
    VolumeBuffer(const VolumeBuffer&) = delete;
    VolumeBuffer& operator=(const VolumeBuffer&) = delete;
    ~VolumeBuffer() {
        if (held) PyBuffer_Release(&view);
        Py_XDECREF(object);
    }
};

// Archive(map_path, map_bytes, volume_path, volume_bytes, map_format,
// volume_format, unpacking, beside): paths as str or None, bytes as any
// buffer or None. Raises OSError((status, text)) for a refused opening.
// An object opens once at a time: __init__ on an archive that is open, or
// being opened, is refused (a closed one may be opened again). The new
// archive is opened into a local pointer with the interpreter lock
// released and stored under it, so no reader ever sees it half made.
int archiveInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* mapPath = nullptr;
    PyObject* mapBytes = nullptr;
    PyObject* volumePath = nullptr;
    PyObject* volumeBytes = nullptr;
    ploxen_archive_options options{};
    options.struct_size = sizeof options;
    if (!PyArg_ParseTuple(args, "OOOOiiii", &mapPath, &mapBytes, &volumePath, &volumeBytes, &options.map_format,
                          &options.volume_format, &options.unpacking, &options.volume_beside_map))
        return -1;
    auto* a = reinterpret_cast<ArchiveObject*>(self);
    const auto refuseIfOpen = [a] {
        if (a->archive == nullptr && !a->opening && a->readers == 0) return false;
        PyErr_SetString(PyExc_RuntimeError, "the archive is open: close it before opening another in its place");
        return true;
    };
    if (refuseIfOpen()) return -1;
    // Every argument taken before the object is marked: each may run Python
    // code, which may use this very object.
    PyObject* map = nullptr;
    PyObject* volume = nullptr;
    HeldBuffer mapView;
    VolumeBuffer held;
    const bool byPath = mapPath != Py_None;
    const auto dropPaths = [&] {
        Py_XDECREF(map);
        Py_XDECREF(volume);
    };
    if (byPath) {
        if ((map = fileSystemPath(mapPath)) == nullptr) return -1;
        if (volumePath != Py_None && (volume = fileSystemPath(volumePath)) == nullptr) {
            dropPaths();
            return -1;
        }
    } else {
        if (!takeBuffer(mapBytes, mapView)) return -1;
        if (volumeBytes != Py_None) {
            if (PyObject_GetBuffer(volumeBytes, &held.view, PyBUF_SIMPLE) != 0) return -1;
            held.held = true;
            Py_INCREF(volumeBytes);
            held.object = volumeBytes;
        }
    }
    if (refuseIfOpen()) {
        dropPaths();
        return -1;
    }
    a->opening = true;
    ploxen_archive* opened = nullptr;
    ploxen_status status = PLOXEN_OK;
    if (byPath) {
        const char* mapName = PyBytes_AsString(map);
        const char* volumeName = volume == nullptr ? nullptr : PyBytes_AsString(volume);
        Py_BEGIN_ALLOW_THREADS status = ploxen_archive_open(mapName, volumeName, &options, &opened);
        Py_END_ALLOW_THREADS
        dropPaths();
    } else {
        status = ploxen_archive_open_memory(mapView.data(), mapView.size(), held.held ? held.view.buf : nullptr,
                                            held.held ? static_cast<size_t>(held.view.len) : 0, &options, &opened);
    }
    a->opening = false;
    if (status != PLOXEN_OK) {
        ploxen_archive_close(opened);
        PyObject* error = Py_BuildValue("(is)", static_cast<int>(status), ploxen_status_text(status));
        if (error != nullptr) {
            PyErr_SetObject(PyExc_OSError, error);
            Py_DECREF(error);
        }
        return -1;
    }
    a->archive = opened;
    if (held.held) {
        a->volumeView = held.view;
        a->volumeHeld = true;
        a->volumeBytes = held.object;
        held.held = false;
        held.object = nullptr;
    }
    return 0;
}

// A use of the open archive in progress: the archive stays until the last
// one ends. Made after the method's arguments are taken; `archive` is null,
// with ValueError set, when the archive is closed.
struct ArchiveUse {
    ArchiveObject* a;
    ploxen_archive* archive = nullptr;
    explicit ArchiveUse(PyObject* self) : a(reinterpret_cast<ArchiveObject*>(self)) {
        ++a->readers;
        if (a->archive == nullptr || a->closing)
            PyErr_SetString(PyExc_ValueError, "the archive is closed");
        else
            archive = a->archive;
    }
    ArchiveUse(const ArchiveUse&) = delete;
    ArchiveUse& operator=(const ArchiveUse&) = delete;
    ~ArchiveUse() {
        if (--a->readers == 0 && a->closing) releaseArchive(a);
    }
};

PyObject* archiveClose(PyObject* self, PyObject*) {
    auto* a = reinterpret_cast<ArchiveObject*>(self);
    if (a->readers > 0)
        a->closing = a->archive != nullptr;
    else
        releaseArchive(a);
    Py_RETURN_NONE;
}

PyObject* archiveClosed(PyObject* self, PyObject*) {
    auto* a = reinterpret_cast<ArchiveObject*>(self);
    return PyBool_FromLong(a->archive == nullptr || a->closing);
}

// layout() -> (map_format, volume_format, unpacking, detected, entry_length, volume_name, has_volume)
PyObject* archiveLayout(PyObject* self, PyObject*) {
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_layout l{};
    l.struct_size = sizeof l;
    ploxen_archive_layout(archive, &l);
    // The volume's name as the file system gave it, as os.fsdecode() would.
    PyObject* volumeName = PyUnicode_DecodeFSDefault(ploxen_archive_volume_name(archive));
    if (volumeName == nullptr) return nullptr;
    return Py_BuildValue("(iiiOiNO)", l.map_format, l.volume_format, l.unpacking,
                         l.map_format_detected ? Py_True : Py_False, l.entry_length, volumeName,
                         ploxen_archive_has_volume(archive) ? Py_True : Py_False);
}

// directories() -> [(type, offset, length, first_entry, entry_count, hole_bytes)]
PyObject* archiveDirectories(PyObject* self, PyObject*) {
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    const size_t count = ploxen_archive_directory_count(archive);
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(count));
    if (list == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        ploxen_directory d{};
        d.struct_size = sizeof d;
        ploxen_archive_directory(archive, i, &d);
        PyObject* item = Py_BuildValue("(IIIIII)", d.type, d.offset, d.length, d.first_entry, d.entry_count,
                                       d.hole_bytes);
        if (item == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

// entry_count() -> the number of entries the map lists
PyObject* archiveEntryCount(PyObject* self, PyObject*) {
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    return PyLong_FromSize_t(ploxen_archive_entry_count(archive));
}

// entry(index) -> (type, id, volume_offset, directory): one at a time, so
// that a map listing millions costs only what is looked at.
PyObject* archiveEntry(PyObject* self, PyObject* args) {
    Py_ssize_t index = 0;
    if (!PyArg_ParseTuple(args, "n", &index)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_entry e{};
    e.struct_size = sizeof e;
    if (index < 0 || ploxen_archive_entry(archive, static_cast<size_t>(index), &e) != PLOXEN_OK) {
        PyErr_SetString(PyExc_IndexError, "no such entry");
        return nullptr;
    }
    return Py_BuildValue("(IIII)", e.type, e.id, e.volume_offset, e.directory);
}

// find(type, id) -> index or -1
PyObject* archiveFind(PyObject* self, PyObject* args) {
    unsigned int type = 0;
    unsigned int id = 0;
    if (!PyArg_ParseTuple(args, "II", &type, &id)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    size_t index = 0;
    if (type > 255 || id > 65535 ||
        ploxen_archive_find_entry(archive, static_cast<uint8_t>(type), static_cast<uint16_t>(id), &index) != PLOXEN_OK)
        return PyLong_FromLong(-1);
    return PyLong_FromSize_t(index);
}

// header(index) -> (status, packed_size, unpacked_size, packed_to_read, decoded, volume_short)
PyObject* archiveHeader(PyObject* self, PyObject* args) {
    Py_ssize_t index = 0;
    if (!PyArg_ParseTuple(args, "n", &index)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_entry_header h{};
    h.struct_size = sizeof h;
    const ploxen_status status = ploxen_entry_read_header(archive, static_cast<size_t>(index), &h);
    return Py_BuildValue("(iIIIOO)", static_cast<int>(status), h.packed_size, h.unpacked_size, h.packed_to_read,
                         h.decoded ? Py_True : Py_False, h.volume_short ? Py_True : Py_False);
}

// read(index) -> (status, bytes produced, unpacked_size)
PyObject* archiveRead(PyObject* self, PyObject* args) {
    Py_ssize_t index = 0;
    if (!PyArg_ParseTuple(args, "n", &index)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_entry_read read{};
    read.struct_size = sizeof read;
    void* buffer = nullptr;
    ploxen_status status = PLOXEN_OK;
    Py_BEGIN_ALLOW_THREADS status = ploxen_entry_read_alloc(archive, static_cast<size_t>(index), &buffer, &read);
    Py_END_ALLOW_THREADS
    PyObject* bytes = PyBytes_FromStringAndSize(buffer != nullptr ? static_cast<const char*>(buffer) : "",
                                                static_cast<Py_ssize_t>(buffer != nullptr ? read.produced : 0));
    ploxen_free(buffer);
    if (bytes == nullptr) return nullptr;
    return Py_BuildValue("(iNI)", static_cast<int>(status), bytes, read.unpacked_size);
}

// read_into(index, buffer) -> (status, produced, unpacked_size)
PyObject* archiveReadInto(PyObject* self, PyObject* args) {
    Py_ssize_t index = 0;
    PyObject* target = nullptr;
    if (!PyArg_ParseTuple(args, "nO", &index, &target)) return nullptr;
    HeldBuffer out;
    if (!takeBuffer(target, out, PyBUF_WRITABLE)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_entry_read read{};
    read.struct_size = sizeof read;
    ploxen_status status = PLOXEN_OK;
    Py_BEGIN_ALLOW_THREADS status =
        ploxen_entry_read_into(archive, static_cast<size_t>(index), out.view.buf, out.size(), &read);
    Py_END_ALLOW_THREADS
    return Py_BuildValue("(inI)", static_cast<int>(status), static_cast<Py_ssize_t>(read.produced), read.unpacked_size);
}

// The status and the fields every judgement has: (status, map_format,
// volume_format, unpacking, volume, verdict, detail, volume_size, entries,
// sampled, past_volume, wrong_headers, decodes_tried, decodes_failed,
// furthest, read_clean); volume is -1 for none.
PyObject* judgementTuple(ploxen_status status, const ploxen_judgement& j) {
    return Py_BuildValue("(iiiinii" "KKKKKKKKK)", static_cast<int>(status), j.map_format, j.volume_format, j.unpacking,
                         j.volume == SIZE_MAX ? Py_ssize_t{-1} : static_cast<Py_ssize_t>(j.volume), j.verdict,
                         j.detail, static_cast<unsigned long long>(j.volume_size),
                         static_cast<unsigned long long>(j.entries), static_cast<unsigned long long>(j.sampled),
                         static_cast<unsigned long long>(j.past_volume),
                         static_cast<unsigned long long>(j.wrong_headers),
                         static_cast<unsigned long long>(j.decodes_tried),
                         static_cast<unsigned long long>(j.decodes_failed),
                         static_cast<unsigned long long>(j.furthest), static_cast<unsigned long long>(j.read_clean));
}

// judge_reading(flags) -> judgementTuple's fields, then reading,
// reading_detail, reading_suggested, reading_count, reading_of, judged,
// proposal, candidates, map_path, volume_path: the library's one judgement
// of how the archive read, the paths as the file system gave them.
PyObject* archiveJudgeReading(PyObject* self, PyObject* args) {
    unsigned int flags = 0;
    if (!PyArg_ParseTuple(args, "I", &flags)) return nullptr;
    ArchiveUse use(self);
    ploxen_archive* archive = use.archive;
    if (archive == nullptr) return nullptr;
    ploxen_judgement j{};
    j.struct_size = sizeof j;
    constexpr size_t kPathRoom = 4096;
    auto* paths = static_cast<char*>(std::calloc(2, kPathRoom));
    if (paths == nullptr) return PyErr_NoMemory();
    ploxen_status status = PLOXEN_OK;
    Py_BEGIN_ALLOW_THREADS status =
        ploxen_archive_judge(archive, nullptr, flags, &j, paths, kPathRoom, paths + kPathRoom, kPathRoom);
    Py_END_ALLOW_THREADS
    PyObject* mapPath = PyUnicode_DecodeFSDefault(paths);
    PyObject* volumePath = PyUnicode_DecodeFSDefault(paths + kPathRoom);
    std::free(paths);
    PyObject* common = judgementTuple(status, j);
    PyObject* reading = mapPath == nullptr || volumePath == nullptr || common == nullptr
                            ? nullptr
                            : Py_BuildValue("(iiiKKiiIOO)", j.reading, j.reading_detail, j.reading_suggested,
                                            static_cast<unsigned long long>(j.reading_count),
                                            static_cast<unsigned long long>(j.reading_of), j.judged, j.proposal,
                                            j.candidates, mapPath, volumePath);
    PyObject* result = reading == nullptr ? nullptr : PySequence_Concat(common, reading);
    Py_XDECREF(mapPath);
    Py_XDECREF(volumePath);
    Py_XDECREF(common);
    Py_XDECREF(reading);
    return result;
}

PyMethodDef archiveMethods[] = {
    {"judge_reading", archiveJudgeReading, METH_VARARGS, "judge_reading(flags) -> tuple"},
    {"close", archiveClose, METH_NOARGS, "close()"},
    {"closed", archiveClosed, METH_NOARGS, "closed() -> bool"},
    {"layout", archiveLayout, METH_NOARGS, "layout() -> tuple"},
    {"directories", archiveDirectories, METH_NOARGS, "directories() -> list"},
    {"entry_count", archiveEntryCount, METH_NOARGS, "entry_count() -> int"},
    {"entry", archiveEntry, METH_VARARGS, "entry(index) -> (type, id, volume_offset, directory)"},
    {"find", archiveFind, METH_VARARGS, "find(type, id) -> index or -1"},
    {"header", archiveHeader, METH_VARARGS, "header(index) -> tuple"},
    {"read", archiveRead, METH_VARARGS, "read(index) -> (status, bytes, unpacked_size)"},
    {"read_into", archiveReadInto, METH_VARARGS, "read_into(index, buffer) -> (status, produced, unpacked_size)"},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot archiveSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(archiveDealloc)},
                              {Py_tp_init, reinterpret_cast<void*>(archiveInit)},
                              {Py_tp_methods, archiveMethods},
                              {Py_tp_doc, const_cast<char*>("an open archive")},
                              {0, nullptr}};

PyType_Spec archiveSpec = {"ploxen._ploxen.Archive", sizeof(ArchiveObject), 0, Py_TPFLAGS_DEFAULT, archiveSlots};

// judge(map_path, map_bytes, volumes, map_format, volume_format, unpacking)
// -> (status, map_format, volume_format, unpacking, volume, verdict, detail,
// volume_size, entries, sampled, past_volume, wrong_headers, decodes_tried,
// decodes_failed, furthest, read_clean): the map by path (str) with volumes a list of
// paths, or by bytes with volumes a list of buffers; volume is -1 for none.
PyObject* judge(PyObject*, PyObject* args) {
    PyObject* mapPath = nullptr;
    PyObject* mapBytes = nullptr;
    ploxen_archive_options fixed{};
    fixed.struct_size = sizeof fixed;
    PyObject* given = nullptr;
    if (!PyArg_ParseTuple(args, "OOO!iii", &mapPath, &mapBytes, &PyList_Type, &given, &fixed.map_format,
                          &fixed.volume_format, &fixed.unpacking))
        return nullptr;
    // A copy of the list: turning an item into a path or a buffer runs
    // Python code, which may change the caller's list under the loop.
    PyObject* volumes = PySequence_Tuple(given);
    if (volumes == nullptr) return nullptr;
    const Py_ssize_t count = PyTuple_Size(volumes);
    const bool byPath = mapPath != Py_None;
    // Paths as the file system takes them, or the buffers, held until the end.
    PyObject* mapName = byPath ? fileSystemPath(mapPath) : nullptr;
    HeldBuffer map;
    if ((byPath && mapName == nullptr) || (!byPath && !takeBuffer(mapBytes, map))) {
        Py_DECREF(volumes);
        return nullptr;
    }
    const size_t n = static_cast<size_t>(count);
    auto* names = static_cast<PyObject**>(std::calloc(n + 1, sizeof(PyObject*)));
    auto* held = static_cast<Py_buffer*>(std::calloc(n + 1, sizeof(Py_buffer)));
    auto* paths = static_cast<const char**>(std::calloc(n + 1, sizeof(const char*)));
    auto* bytes = static_cast<const void**>(std::calloc(n + 1, sizeof(const void*)));
    auto* sizes = static_cast<size_t*>(std::calloc(n + 1, sizeof(size_t)));
    size_t taken = 0;
    bool ok = names != nullptr && held != nullptr && paths != nullptr && bytes != nullptr && sizes != nullptr;
    if (!ok) PyErr_NoMemory();
    for (; ok && taken < n; ++taken) {
        PyObject* item = PyTuple_GetItem(volumes, static_cast<Py_ssize_t>(taken));
        if (byPath) {
            names[taken] = fileSystemPath(item);
            ok = names[taken] != nullptr;
            if (ok) paths[taken] = PyBytes_AsString(names[taken]);
        } else {
            ok = PyObject_GetBuffer(item, &held[taken], PyBUF_SIMPLE) == 0;
            if (ok) {
                bytes[taken] = held[taken].buf;
                sizes[taken] = static_cast<size_t>(held[taken].len);
            }
        }
        if (!ok) break;
    }
    PyObject* result = nullptr;
    if (ok) {
        ploxen_judgement j{};
        j.struct_size = sizeof j;
        ploxen_status status = PLOXEN_OK;
        Py_BEGIN_ALLOW_THREADS status = byPath ? ploxen_judge_files(PyBytes_AsString(mapName), paths, n, &fixed, &j)
                                               : ploxen_judge_memory(map.data(), map.size(), bytes, sizes, n, &fixed, &j);
        Py_END_ALLOW_THREADS
        result = judgementTuple(status, j);
    }
    for (size_t i = 0; i < taken; ++i) {
        if (byPath)
            Py_XDECREF(names[i]);
        else
            PyBuffer_Release(&held[i]);
    }
    std::free(names);
    std::free(held);
    std::free(paths);
    std::free(bytes);
    std::free(sizes);
    Py_XDECREF(mapName);
    Py_DECREF(volumes);
    return result;
}

PyMethodDef moduleMethods[] = {
    {"judge", judge, METH_VARARGS, "judge(map_path, map_bytes, volumes, map_format, volume_format, unpacking) -> tuple"},
    {"decode", decode, METH_VARARGS, "decode(codec, data, size_hint) -> (status, bytes, consumed)"},
    {"pack", pack, METH_VARARGS, "pack(codec, data, level, coded, dictionary) -> (status, bytes)"},
    {"status_text", statusText, METH_VARARGS, "status_text(status) -> str"},
    {"type_of", typeOf, METH_VARARGS, "type_of(type_byte) -> (name, extension)"},
    {"version", version, METH_NOARGS, "version() -> (text, number)"},
    {nullptr, nullptr, 0, nullptr}};

int addType(PyObject* module, PyType_Spec* typeSpec, const char* name) {
    PyObject* type = PyType_FromSpec(typeSpec);
    if (type == nullptr) return -1;
    if (PyModule_AddObject(module, name, type) != 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

PyModuleDef moduleDefinition = {PyModuleDef_HEAD_INIT, "_ploxen", "libploxen's C interface", -1, moduleMethods,
                                nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__ploxen(void) {
    // The library this module carries has the major version of the header
    // it was compiled with; the check is what any caller of it should do.
    if (!ploxen_version_compatible(PLOXEN_VERSION_NUMBER)) {
        PyErr_SetString(PyExc_ImportError, "libploxen's major version differs from its header's");
        return nullptr;
    }
    PyObject* module = PyModule_Create(&moduleDefinition);
    if (module == nullptr) return nullptr;
    if (addType(module, &unpackerSpec, "Unpacker") != 0 || addType(module, &packerSpec, "Packer") != 0 ||
        addType(module, &archiveSpec, "Archive") != 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
