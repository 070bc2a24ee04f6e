// What both programs do with the system: output files opened by rules that
// never lose a file they did not make, the one output a run is writing
// removed when the run fails or is interrupted, standard streams checked to
// the end, and the start-up settings that differ between systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ploxen::output {

// A write past a file size limit then fails with an error the program
// reports, instead of a signal that ends the whole run.
void ignoreFileSizeSignal();

// A write to a closed pipe then fails with an error the program reports,
// instead of a signal that ends it.
void ignoreBrokenPipeSignal();

// Ctrl-C, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and a closed console on
// Windows) first remove the output file the run is writing, if it made or
// emptied it, then end the process as the signal would have. A signal that
// was ignored when the program started stays ignored, as under nohup.
void removeOutputOnInterrupt();

// The process's exit status for the run's status (0 or a small negative
// number). Windows keeps all 32 bits, and a batch file's `if errorlevel 1`
// takes negative values for success; there they become 255, 254 and 253,
// the values an 8-bit status shows them as everywhere else.
int exitStatus(int runStatus);

// Standard input and output carry bytes unchanged: binary mode on Windows.
void useBinaryStandardStreams();

// The arguments as UTF-8: as given on POSIX systems, converted from the
// UTF-16 command line on Windows, where the ANSI code page cannot name
// every file.
std::vector<std::string> utf8Arguments(int argc, const char* const* argv);
#if defined(_WIN32)
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);
#endif

// Writes UTF-8 text to a standard stream: as UTF-16 where the stream is a
// Windows console, which would show the bytes in its own code page, and as
// the bytes themselves everywhere else.
void writeText(std::FILE* stream, const std::string& text);
// The same, formatted as printf does.
void printText(std::FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Flushes standard output; false when what was written to it is lost.
bool flushStandardOutput();

// Flushes and closes standard output. False (with errno set) when what was
// written to it is lost, whenever that happened. A reader that went away
// early counts as no loss: `ploxen x.map | head` is a normal run.
bool closeStandardOutput();

// Opens a UTF-8 file name for reading in binary mode.
std::FILE* openForReading(const char* name);

// What an output name reached when it was opened.
enum class Reached {
    NewFile,      // a regular file this run created
    RegularFile,  // an existing regular file, emptied by takeOver()
    Device,       // a character device or a FIFO: written as it is
    BlockDevice,  // written in place, never emptied
};

// Why an output name was not opened.
enum class Refusal {
    None,
    Exists,       // a regular file, and the rules do not replace it
    BlockDevice,  // a block device, and the rules do not write over one
    Directory,
    Socket,
    NotRegular,   // a device or FIFO where only regular files are written
    System,       // the system's own reason, in errno
};

struct OpenRules {
    bool replace = false;      // an existing regular file may be emptied, a block device written (-f)
    bool regularOnly = false;  // nothing but regular files, and opening never waits
};

struct OutputFile {
    intptr_t handle = -1;
    Reached reached = Reached::NewFile;
    bool owned = false;  // created or emptied by this run: removed when it fails
    std::string path;    // where the file itself lives, links followed: what removal removes
};

// Opens `name` for writing by the rules, without emptying anything.
Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file);

// Makes the opened output the run's own before its first byte: an existing
// regular file is emptied. From then on until finishOutput() a failure or
// an interrupt removes a file the run made or emptied.
bool takeOver(OutputFile& file);

// Closes a finished output. False (errno set) when the close fails: the
// output is then discarded as by discardOutput().
bool finishOutput(OutputFile& file);

// Ends an output that failed: a file the run made or emptied is removed,
// anything else (a device, a pipe, a file it only opened) is just closed.
void discardOutput(OutputFile& file);

// Standard output as an output file (written unbuffered, in binary).
OutputFile standardOutput();

// Whether the output and an open input stream are one file: it must never
// be written while it is read.
bool sameFile(const OutputFile& file, std::FILE* input);

// Writes all of `size` bytes at the file's position.
bool writeAll(OutputFile& file, const uint8_t* bytes, size_t size);

// Sets the file's size. Growing leaves the new bytes unwritten: they read as
// zeros and, where the file system has holes, take no disk space.
bool setSize(OutputFile& file, uint64_t size);

}  // namespace ploxen::output
