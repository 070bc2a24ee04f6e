// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "options.h"

#include <cstring>

namespace ploxen::stream {
namespace {

// Matches the whole name, case included. On a miss `command` keeps the value it had, so only the
// return value tells whether the name was known.
bool commandNamed(const char* name, Command& command) {
    // The same four names are spelled out again in two error messages of parseOptions and in
    // helpText. A new entry needs those too, and `packs` has to sort it as packing or unpacking.
    static constexpr struct {
        const char* name;
        Command command;
    } kCommands[] = {{"explode", Command::Explode},
                     {"lzs-unpack", Command::LzsUnpack},
                     {"implode", Command::Implode},
                     {"lzs-pack", Command::LzsPack}};
    for (const auto& known : kCommands) {
        if (std::strcmp(name, known.name) == 0) {
            command = known.command;
            return true;
        }
    }
    return false;
}

// An option's value: the rest of "--name=value", or the next argument.
bool takeValue(int argc, const char* const* argv, int& i, const char* attached, const char*& value) {
    // "--output=" gives a non-null `attached` that points at the terminator, so this returns true
    // with an empty value. Refusing an empty value is left to the callers.
    if (attached != nullptr) {
        value = attached;
        return true;
    }
    // `i` is the caller's loop index: moving it on keeps the value from being read again as an
    // input. The value is taken whatever it looks like, so "-o -v" names a file "-v".
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

}  // namespace

// The whole text must be digits: signs, spaces and unit suffixes are refused. After a failure
// `value` may hold a partial number, as "12k" leaves 12.
bool parseCount(const char* text, uint64_t& value) {
    uint64_t base = 10;
    // A leading zero alone does not change the base: "010" is ten.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Refuses an empty text and also a bare "0x", whose prefix has been skipped by now.
    if (*text == '\0') return false;
    value = 0;
    for (; *text != '\0'; ++text) {
        uint64_t digit;
        if (*text >= '0' && *text <= '9')
            digit = static_cast<uint64_t>(*text - '0');
        else if (base == 16 && *text >= 'a' && *text <= 'f')
            digit = static_cast<uint64_t>(*text - 'a' + 10);
        else if (base == 16 && *text >= 'A' && *text <= 'F')
            digit = static_cast<uint64_t>(*text - 'A' + 10);
        else
            return false;
        // Tested before multiplying, because unsigned arithmetic would wrap without notice. With
        // value 1844674407370955161 in decimal, digit 5 passes and gives UINT64_MAX; digit 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / base) return false;
        value = value * base + digit;
    }
    return true;
}

// Sets only the fields the arguments name, so `options` must arrive holding its defaults. After a
// false return it may be partly filled.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    int i = 1;
    // Help and version may stand in place of a command. They return at once, so whatever follows
    // them is not checked.
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        options.help = true;
        return true;
    }
    if (argc > 1 && (std::strcmp(argv[1], "-V") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        options.version = true;
        return true;
    }
    if (argc < 2) {
        error = "no command given (explode, lzs-unpack, implode or lzs-pack)";
        return false;
    }
    if (!commandNamed(argv[1], options.command)) {
        error = std::string("unknown command '") + argv[1] + "' (explode, lzs-unpack, implode or lzs-pack)";
        return false;
    }
    // Needed because `options.input` starts as "-": the name alone can't tell an explicit "-" from
    // no input at all, and "- file" must count as two inputs.
    bool haveInput = false;
    bool optionsEnded = false;
    for (i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (haveInput) {
                error = std::string("more than one input: '") + options.input + "' and '" + arg + "'";
                return false;
            }
            options.input = arg;
            haveInput = true;
            continue;
        }
        // Only the first "--" gets here; a second one is taken as the input by the test above.
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            // A long option, its value after "=" or in the next argument.
            std::string name = arg + 2;
            const char* attached = nullptr;
            // Splits at the first "=", so "--output=a=b" gives the value "a=b". `attached` points
            // into the argument itself, not into `name`, which is cut short next.
            if (const size_t equals = name.find('='); equals != std::string::npos) {
                attached = arg + 2 + equals + 1;
                name.resize(equals);
            }
            const char* value = nullptr;
            // Names must match in full; abbreviations are unknown options. Here --help and
            // --version only set a flag, so a later mistake still fails the parse.
            if (name == "force" || name == "verbose" || name == "drop-prefix" || name == "help" ||
                name == "version" || name == "ascii" || name == "dbc") {
                if (attached != nullptr) {
                    error = "--" + name + " takes no value";
                    return false;
                }
                if (name == "force") options.force = true;
                if (name == "verbose") options.verbose = true;
                if (name == "drop-prefix") options.dropPrefix = true;
                if (name == "help") options.help = true;
                if (name == "version") options.version = true;
                if (name == "ascii") options.ascii = true;
                if (name == "dbc") options.dbc = true;
            } else if (name == "dict") {
                uint64_t size = 0;
                // The size is compared as 64 bits, before the cast below: 4294971392 would
                // otherwise narrow to 4096 and pass. "0x1000" is accepted as 4096.
                if (!takeValue(argc, argv, i, attached, value) || !parseCount(value, size) ||
                    (size != 1024 && size != 2048 && size != 4096)) {
                    error = "--dict takes 1024, 2048 or 4096";
                    return false;
                }
                options.dictionarySize = static_cast<uint32_t>(size);
            } else if (name == "output") {
                if (!takeValue(argc, argv, i, attached, value) || *value == '\0') {
                    error = "--output needs a file name";
                    return false;
                }
                options.output = value;
            } else if (name == "offset") {
                if (!takeValue(argc, argv, i, attached, value) || !parseCount(value, options.offset)) {
                    error = "--offset needs a byte count (decimal, or hexadecimal after 0x)";
                    return false;
                }
            } else {
                error = "unknown option '" + std::string(arg) + "'";
                return false;
            }
            continue;
        }
        // Short options, which may share one argument ("-fv"); -o takes the
        // rest of it or the next argument as its file.
        for (const char* letter = arg + 1; *letter != '\0'; ++letter) {
            if (*letter == 'f') {
                options.force = true;
            } else if (*letter == 'v') {
                options.verbose = true;
            } else if (*letter == 'h') {
                options.help = true;
            } else if (*letter == 'V') {
                options.version = true;
            } else if (*letter >= '1' && *letter <= '9') {
                // Each digit is a level of its own and the last one wins: "-19" means level 9.
                options.level = *letter - '0';
            } else if (*letter == 'o') {
                const char* value = nullptr;
                // "-fofile" sets force and names "file"; with nothing behind the "o", the next
                // argument is the name.
                if (!takeValue(argc, argv, i, letter[1] != '\0' ? letter + 1 : nullptr, value) || *value == '\0') {
                    error = "-o needs a file name";
                    return false;
                }
                options.output = value;
                // The remaining characters, if there are any, were the file name and must not be
                // read as more letters.
                break;
            } else {
                error = std::string("unknown option '-") + *letter + "'";
                return false;
            }
        }
    }
    // These checks wait until all arguments are read, so the order of options doesn't matter. They
    // compare values with the defaults, so "explode --dict 4096" passes.
    if (!packs(options.command) && (options.ascii || options.dictionarySize != 4096 || options.level != kDefaultLevel)) {
        error = "-1 to -9, --ascii and --dict are for packing";
        return false;
    }
    if (options.command == Command::LzsPack && (options.ascii || options.dictionarySize != 4096)) {
        error = "--ascii and --dict are for implode";
        return false;
    }
    // An offset of 0 counts as none given: "--offset 0 --drop-prefix" is refused.
    if (options.dropPrefix && options.offset == 0) {
        error = "--drop-prefix goes with --offset";
        return false;
    }
    if (options.dbc && options.command != Command::Explode) {
        error = "--dbc is for explode";
        return false;
    }
    if (options.dbc && (options.offset != 0 || options.dropPrefix)) {
        error = "--dbc finds where the records start itself: it goes without --offset and --drop-prefix";
        return false;
    }
    return true;
}

// The adjacent literals join into one static string that the caller must not free. runStream
// prints it with fputs, so a percent sign in it would need no doubling.
const char* helpText() {
    return "Usage: ploxen-stream COMMAND [options] [INPUT]\n"
           "Unpacks or packs a bare PKWARE DCL (implode) or LZS stream from INPUT (a\n"
           "file; standard input when it is omitted or -) to standard output or a file.\n"
           "\n"
           "Commands:\n"
           "  explode          unpack a DCL (implode) stream\n"
           "  lzs-unpack       unpack an LZS stream\n"
           "  implode          pack into a DCL stream\n"
           "  lzs-pack         pack into an LZS stream\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  write to FILE instead of standard output\n"
           "  -f, --force        replace FILE when it exists; write packed data to a terminal\n"
           "      --offset N     the stream starts at byte N of the input (decimal, or\n"
           "                     hexadecimal after 0x); the N bytes before it are copied\n"
           "                     to the output unchanged\n"
           "      --drop-prefix  leave those N bytes out of the output\n"
           "      --dbc          explode: a DBF file whose records are imploded (.dbc) into\n"
           "                     a plain DBF: its header kept, 4 bytes after it dropped\n"
           "  -1 ... -9          packing: faster ... smaller (default -6)\n"
           "      --ascii        implode: literals coded with the literal table (for text)\n"
           "      --dict SIZE    implode: a dictionary of 1024, 2048 or 4096 bytes (default)\n"
           "  -v, --verbose      say on standard error how much went in and out, and how fast\n"
           "  -h, --help         show this help\n"
           "  -V, --version      show the version\n"
           "\n"
           "Exit status: 0 when the stream was unpacked to its end marker, or packed;\n"
           "1 when it is damaged or not a stream of that format; 2 for a usage, file\n"
           "or I/O error.\n";
}

}  // namespace ploxen::stream
