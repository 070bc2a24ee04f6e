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
#include <vector>

#include "ploxen/ploxen.h"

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

PyObject* bytesOf(const std::vector<uint8_t>& bytes, size_t size) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(size));
}

// ---- One-shot ----

// An output buffer that grows without clearing what it adds: its pages are
// touched only when the decoder writes them.
struct GrowingOutput {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ~GrowingOutput() { std::free(bytes); }
    bool resize(size_t wanted) {
        void* grown = std::realloc(bytes, wanted == 0 ? 1 : wanted);
        if (grown == nullptr) return false;
        bytes = static_cast<uint8_t*>(grown);
        size = wanted;
        return true;
    }
};

struct Decoded {
    ploxen_status status = PLOXEN_OK;
    size_t produced = 0;
    uint64_t consumed = 0;
    bool noMemory = false;
};

// The whole stream in one call into `size` bytes; false when it holds more.
bool decodeWhole(int codec, const HeldBuffer& in, size_t size, GrowingOutput& out, Decoded& d) {
    if (!out.resize(size)) {
        d.noMemory = true;
        return true;
    }
    ploxen_decode_result r{};
    r.struct_size = sizeof r;
    d.status = codec == PLOXEN_LZS ? ploxen_lzs_unpack(in.data(), in.size(), out.bytes, out.size, &r)
                                   : ploxen_dcl_explode(in.data(), in.size(), out.bytes, out.size, &r);
    d.produced = r.produced;
    d.consumed = r.consumed;
    return d.status != PLOXEN_OUTPUT_OVERFLOW;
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
// hint was short, the streaming decoder into a growing output.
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
    runReleased(in.view.len, [&] {
        if (hint > 0 && decodeWhole(codec, in, static_cast<size_t>(hint), out, d)) return;
        if (hint <= 0 && in.size() <= kSmallStream) {
            for (size_t size = in.size() * 4 + 256;; size *= 4)
                if (decodeWhole(codec, in, size, out, d)) return;
        }
        decodeGrowing(codec, in, std::max(in.size() * 4, kStep), out, d);
    });
    if (d.noMemory) return PyErr_NoMemory();
    PyObject* bytes = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(out.bytes),
                                                static_cast<Py_ssize_t>(d.produced));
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
    std::vector<uint8_t> out;
    try {
        out.resize(bound);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    size_t produced = 0;
    ploxen_status status = PLOXEN_OK;
    runReleased(in.view.len, [&] {
        status = codec == PLOXEN_LZS
                     ? ploxen_lzs_pack(in.data(), in.size(), out.data(), out.size(), &options, &produced)
                 : codec == PLOXEN_DCL
                     ? ploxen_dcl_implode(in.data(), in.size(), out.data(), out.size(), &options, &produced)
                     : PLOXEN_INVALID_ARGUMENT;
    });
    PyObject* bytes = bytesOf(out, produced);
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
};

void streamDealloc(PyObject* self) {
    auto* s = reinterpret_cast<StreamObject*>(self);
    ploxen_unpacker_free(s->unpacker);
    ploxen_packer_free(s->packer);
    PyTypeObject* type = Py_TYPE(self);
    auto freeSlot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    freeSlot(self);
    Py_DECREF(type);
}

// Unpacker(codec)
int unpackerInit(PyObject* self, PyObject* args, PyObject*) {
    int codec = 0;
    if (!PyArg_ParseTuple(args, "i", &codec)) return -1;
    auto* s = reinterpret_cast<StreamObject*>(self);
    ploxen_unpacker_free(s->unpacker);
    s->unpacker = nullptr;
    const ploxen_status status = ploxen_unpacker_create(codec, &s->unpacker);
    return status == PLOXEN_OK || setRefusal(status) ? 0 : -1;
}

// step(data, room, last) -> (status, consumed, bytes, finished): gives up to
// `room` bytes of output, taking input as it goes.
PyObject* unpackerStep(PyObject* self, PyObject* args) {
    PyObject* data = nullptr;
    Py_ssize_t room = 0;
    int last = 0;
    if (!PyArg_ParseTuple(args, "Onp", &data, &room, &last)) return nullptr;
    auto* s = reinterpret_cast<StreamObject*>(self);
    if (s->unpacker == nullptr) {
        PyErr_SetString(PyExc_ValueError, "unpacker not initialised");
        return nullptr;
    }
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    std::vector<uint8_t> out;
    try {
        out.resize(static_cast<size_t>(room));
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    size_t taken = 0;
    size_t made = 0;
    ploxen_stream_step step{};
    step.struct_size = sizeof step;
    ploxen_status status = PLOXEN_OK;
    runReleased(std::max(in.view.len, room), [&] {
        // Until the output is full, the input is all taken, or the stream ends.
        do {
            status = ploxen_unpacker_step(s->unpacker, in.data() + taken, in.size() - taken, out.data() + made,
                                          out.size() - made, last, &step);
            taken += step.consumed;
            made += step.produced;
        } while (!step.finished && made < out.size() && (step.consumed != 0 || step.produced != 0));
    });
    PyObject* bytes = bytesOf(out, made);
    if (bytes == nullptr) return nullptr;
    return Py_BuildValue("(inNO)", static_cast<int>(status), static_cast<Py_ssize_t>(taken), bytes,
                         step.finished ? Py_True : Py_False);
}

// totals() -> (consumed, produced)
PyObject* streamTotals(PyObject* self, PyObject*) {
    auto* s = reinterpret_cast<StreamObject*>(self);
    ploxen_stream_totals totals{};
    totals.struct_size = sizeof totals;
    const ploxen_status status = s->unpacker != nullptr ? ploxen_unpacker_totals(s->unpacker, &totals)
                                                        : ploxen_packer_totals(s->packer, &totals);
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
    ploxen_packer_free(s->packer);
    s->packer = nullptr;
    ploxen_pack_options options{};
    options.struct_size = sizeof options;
    options.level = level;
    options.coded_literals = coded;
    options.dictionary_size = dictionary;
    const ploxen_status status = ploxen_packer_create(codec, &options, &s->packer);
    return status == PLOXEN_OK || setRefusal(status) ? 0 : -1;
}

// step(data, last) -> bytes: takes all the input and gives what it packs to
// (with `last`, the whole rest of the stream).
PyObject* packerStep(PyObject* self, PyObject* args) {
    PyObject* data = nullptr;
    int last = 0;
    if (!PyArg_ParseTuple(args, "Op", &data, &last)) return nullptr;
    auto* s = reinterpret_cast<StreamObject*>(self);
    if (s->packer == nullptr) {
        PyErr_SetString(PyExc_ValueError, "packer not initialised");
        return nullptr;
    }
    HeldBuffer in;
    if (!takeBuffer(data, in)) return nullptr;
    std::vector<uint8_t> out;
    size_t made = 0;
    bool noMemory = false;
    ploxen_status status = PLOXEN_OK;
    runReleased(in.view.len, [&] {
        try {
            out.resize(in.size() / 2 + kStep);
            size_t taken = 0;
            ploxen_stream_step step{};
            step.struct_size = sizeof step;
            for (;;) {
                if (out.size() - made < kStep) out.resize(out.size() * 2);
                status = ploxen_packer_step(s->packer, in.data() + taken, in.size() - taken, out.data() + made,
                                            out.size() - made, last, &step);
                taken += step.consumed;
                made += step.produced;
                if (status != PLOXEN_OK || step.finished) break;
                if (!last && taken == in.size() && step.produced == 0) break;
            }
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
    });
    if (noMemory) return PyErr_NoMemory();
    if (status != PLOXEN_OK) {
        setRefusal(status);
        return nullptr;
    }
    return bytesOf(out, made);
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

struct ArchiveObject {
    PyObject_HEAD
    ploxen_archive* archive;
    PyObject* volumeBytes;  // the object whose buffer the archive reads, kept alive
    Py_buffer volumeView;
    bool volumeHeld;
};

void releaseArchive(ArchiveObject* a) {
    ploxen_archive_close(a->archive);
    a->archive = nullptr;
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

// Archive(map_path, map_bytes, volume_path, volume_bytes, map_format,
// volume_format, unpacking, beside): paths as str or None, bytes as any
// buffer or None. Raises nothing for a status: status() tells it.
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
    releaseArchive(a);
    ploxen_status status = PLOXEN_OK;
    if (mapPath != Py_None) {
        const char* map = PyUnicode_AsUTF8AndSize(mapPath, nullptr);
        const char* volume = volumePath == Py_None ? nullptr : PyUnicode_AsUTF8AndSize(volumePath, nullptr);
        if (map == nullptr || (volumePath != Py_None && volume == nullptr)) return -1;
        Py_BEGIN_ALLOW_THREADS status = ploxen_archive_open(map, volume, &options, &a->archive);
        Py_END_ALLOW_THREADS
    } else {
        HeldBuffer map;
        if (!takeBuffer(mapBytes, map)) return -1;
        const void* volume = nullptr;
        size_t volumeSize = 0;
        if (volumeBytes != Py_None) {
            if (PyObject_GetBuffer(volumeBytes, &a->volumeView, PyBUF_SIMPLE) != 0) return -1;
            a->volumeHeld = true;
            Py_INCREF(volumeBytes);
            a->volumeBytes = volumeBytes;
            volume = a->volumeView.buf;
            volumeSize = static_cast<size_t>(a->volumeView.len);
        }
        status = ploxen_archive_open_memory(map.data(), map.size(), volume, volumeSize, &options, &a->archive);
    }
    if (status != PLOXEN_OK) {
        releaseArchive(a);
        PyObject* error = Py_BuildValue("(is)", static_cast<int>(status), ploxen_status_text(status));
        if (error != nullptr) {
            PyErr_SetObject(PyExc_OSError, error);
            Py_DECREF(error);
        }
        return -1;
    }
    return 0;
}

ploxen_archive* openArchive(PyObject* self) {
    auto* a = reinterpret_cast<ArchiveObject*>(self);
    if (a->archive == nullptr) PyErr_SetString(PyExc_ValueError, "the archive is closed");
    return a->archive;
}

PyObject* archiveClose(PyObject* self, PyObject*) {
    releaseArchive(reinterpret_cast<ArchiveObject*>(self));
    Py_RETURN_NONE;
}

PyObject* archiveClosed(PyObject* self, PyObject*) {
    return PyBool_FromLong(reinterpret_cast<ArchiveObject*>(self)->archive == nullptr);
}

// layout() -> (map_format, volume_format, unpacking, detected, entry_length, volume_name, has_volume)
PyObject* archiveLayout(PyObject* self, PyObject*) {
    ploxen_archive* archive = openArchive(self);
    if (archive == nullptr) return nullptr;
    ploxen_layout l{};
    l.struct_size = sizeof l;
    ploxen_archive_layout(archive, &l);
    return Py_BuildValue("(iiiOisO)", l.map_format, l.volume_format, l.unpacking,
                         l.map_format_detected ? Py_True : Py_False, l.entry_length,
                         ploxen_archive_volume_name(archive), ploxen_archive_has_volume(archive) ? Py_True : Py_False);
}

// directories() -> [(type, offset, length, first_entry, entry_count, hole_bytes)]
PyObject* archiveDirectories(PyObject* self, PyObject*) {
    ploxen_archive* archive = openArchive(self);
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

// entries() -> [(type, id, volume_offset, directory)]
PyObject* archiveEntries(PyObject* self, PyObject*) {
    ploxen_archive* archive = openArchive(self);
    if (archive == nullptr) return nullptr;
    const size_t count = ploxen_archive_entry_count(archive);
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(count));
    if (list == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        ploxen_entry e{};
        e.struct_size = sizeof e;
        ploxen_archive_entry(archive, i, &e);
        PyObject* item = Py_BuildValue("(IIII)", e.type, e.id, e.volume_offset, e.directory);
        if (item == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

// find(type, id) -> index or -1
PyObject* archiveFind(PyObject* self, PyObject* args) {
    unsigned int type = 0;
    unsigned int id = 0;
    if (!PyArg_ParseTuple(args, "II", &type, &id)) return nullptr;
    ploxen_archive* archive = openArchive(self);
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
    ploxen_archive* archive = openArchive(self);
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
    ploxen_archive* archive = openArchive(self);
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
    ploxen_archive* archive = openArchive(self);
    if (archive == nullptr) return nullptr;
    HeldBuffer out;
    if (!takeBuffer(target, out, PyBUF_WRITABLE)) return nullptr;
    ploxen_entry_read read{};
    read.struct_size = sizeof read;
    ploxen_status status = PLOXEN_OK;
    Py_BEGIN_ALLOW_THREADS status =
        ploxen_entry_read_into(archive, static_cast<size_t>(index), out.view.buf, out.size(), &read);
    Py_END_ALLOW_THREADS
    return Py_BuildValue("(inI)", static_cast<int>(status), static_cast<Py_ssize_t>(read.produced), read.unpacked_size);
}

PyMethodDef archiveMethods[] = {
    {"close", archiveClose, METH_NOARGS, "close()"},
    {"closed", archiveClosed, METH_NOARGS, "closed() -> bool"},
    {"layout", archiveLayout, METH_NOARGS, "layout() -> tuple"},
    {"directories", archiveDirectories, METH_NOARGS, "directories() -> list"},
    {"entries", archiveEntries, METH_NOARGS, "entries() -> list"},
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

PyMethodDef moduleMethods[] = {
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
