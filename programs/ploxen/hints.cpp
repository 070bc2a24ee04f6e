// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
#include "hints.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/console.h"
#include "platform_files.h"

namespace ploxen {
namespace {

std::string formatted(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// File names arrive in UTF-8; std::filesystem takes a narrow name in the
// ANSI code page on Windows, so names cross over in UTF-16 there.
std::filesystem::path pathOf(const char* name) {
#if defined(_WIN32)
    return std::filesystem::path(platform::toUtf16(name));
#else
    return std::filesystem::path(name);
#endif
}

std::string textOf(const std::filesystem::path& path) {
#if defined(_WIN32)
    return platform::toUtf8(path.c_str());
#else
    return path.string();
#endif
}

const char* entriesWord(int count) { return count == 1 ? "entry was" : "entries were"; }

unsigned long long number(uint64_t value) { return static_cast<unsigned long long>(value); }

// Why the file given as the map does not look like one.
const char* mapFaultText(int32_t fault) {
    switch (static_cast<MapFault>(fault)) {
    case MapFault::TooLarge: return "it is larger than a map's offsets can reach";
    case MapFault::NoEndMarker: return "its directory table has no end marker";
    case MapFault::DirectoryInTable: return "a directory starts inside the directory table";
    case MapFault::DirectoriesOutOfOrder: return "its directories are out of order";
    case MapFault::DirectoryPastEnd: return "a directory starts past the end of the file";
    }
    return "its directory table cannot be read";
}

// A file given as the map that is plainly none, said before the listing.
std::string notAMapText(const RunSeen& seen, int32_t fault) {
    const MapShape shape = archiveMapShape(*seen.archive);
    if (shape.sizeKnown && shape.size == 0)
        return formatted("the map '%s' is empty: is it the right file? The map is the small one, often resource.map",
                         seen.settings->mapPath);
    return formatted("'%s' does not look like a resource map (%s): is it the volume, or another file? The map is "
                     "the small one, often resource.map",
                     seen.settings->mapPath, mapFaultText(fault));
}

// ---- Commands that were tried ----

std::string shellQuoted(const std::string& argument) {
#if defined(_WIN32)
    return quotedForShell(argument, Shell::Cmd);
#else
    return quotedForShell(argument, Shell::Posix);
#endif
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(pathOf(a.c_str()), pathOf(b.c_str()), error) && !error;
}

// No file to read as the volume: where the run looked, and what to do.
std::string noVolumeFoundText(const RunSeen& seen) {
    const char* looked = archiveVolumeName(*seen.archive);
    const std::string named = *looked == '\0' ? std::string("/n named no volume")
                                              : formatted("no volume was found: '%s' is not there", looked);
    return named + ", and no file beside the map is named resource.000, reszeb.000 or with a dot and three digits at "
                   "its end: name the volume with /n, the name right after it (/ndata.vol)";
}

// The command that reads the archive as judged: switches in one group, the
// volume, the map as given, and the run's dump index.
std::string commandFor(const RunSeen& seen, const Judgement& judged, const std::string& volume,
                       const char* map = nullptr) {
    std::string switches = "/m";
    switches += judged.settings.mapFormat == kFormat1 ? '1' : '3';
    switches += "/v";
    switches += judged.settings.volumeFormat == kFormat1 ? '1' : '3';
    switches += "/p";
    switches += judged.settings.unpacking == Codec::Dcl ? '1' : '3';
    if (seen.settings->headerFlag != 0) switches += "/h";
    std::string volumeSwitch = "/n";
    volumeSwitch += volume;
    // The program as the user ran it, so that the command pastes as it is.
    std::string command = shellQuoted(seen.argv[0]);
    command += ' ';
    command += shellQuoted(switches);
    command += ' ';
    command += shellQuoted(volumeSwitch);
    command += ' ';
    command += shellQuoted(map != nullptr ? map : seen.settings->mapPath);
    if (seen.notes->dumpIndexText != nullptr) {
        command += ' ';
        command += shellQuoted(seen.notes->dumpIndexText);
    }
    return command;
}

// What even the best settings read badly, in words that name no switch.
std::string verdictText(const Judgement& judged, const std::string& volume) {
    switch (judged.verdict) {
    case Verdict::EntriesPastVolume:
        if (judged.readClean != 0)
            return formatted("the volume '%s' ends at byte %llu: %llu of the %llu entries checked lie inside it and "
                             "read clean, and the map points up to byte %llu: the volume is cut short or belongs to "
                             "another archive",
                             volume.c_str(), number(judged.volumeSize), number(judged.readClean),
                             number(judged.sampled), number(judged.furthest));
        return formatted("the map points up to byte %llu of a volume that holds %llu ('%s'): the volume is cut short "
                         "or belongs to another archive, and no setting reads it",
                         number(judged.furthest), number(judged.volumeSize), volume.c_str());
    case Verdict::OtherLayout:
        return formatted("every entry lies inside '%s', yet %llu of the %llu entries checked have headers that fit "
                         "no volume format: an archive of a layout ploxen does not read, or a volume of another "
                         "archive",
                         volume.c_str(), number(judged.wrongHeaders), number(judged.sampled));
    case Verdict::HeadersWrong:
        return formatted("%llu of the %llu entries checked have headers that no setting reads right in '%s': it is "
                         "damaged or belongs to another archive",
                         number(judged.wrongHeaders), number(judged.sampled), volume.c_str());
    case Verdict::DecodesFail:
        return formatted("%llu of the %llu packed entries tried unpack badly under every setting: '%s' is damaged",
                         number(judged.decodesFailed), number(judged.decodesTried), volume.c_str());
    default: return std::string();
    }
}

// What a judgement that reads clean rests on, before its command.
std::string cleanFigures(const Judgement& judged) {
    return formatted("%llu of %llu entries checked and %llu of %llu unpacked read clean as", number(judged.readClean),
                     number(judged.sampled), number(judged.decodesTried - judged.decodesFailed),
                     number(judged.decodesTried));
}

// The run's reading, judged once by the library, in the program's words.
// The library judges the sample only when the reading went wrong (a rule
// broken, an entry that failed, no volume) or when asked: for a listing
// given a volume format or an unpacking mode, which a listing alone never
// puts to the test. A command is given only where the judgement proposes
// one: following it gives a run with nothing more to propose. A volume cut
// short is read by what it holds, with that reading's own figures; where
// nothing reads clean, the hint says why and names no switch.
void judgedHints(const RunSeen& seen, std::vector<std::string>& hints) {
    if (seen.archive == nullptr) return;
    const bool listingGiven = seen.notes->dumpIndexText == nullptr &&
                              (seen.given.volumeFormat != Generation::Auto || seen.given.unpacking != Codec::Auto);
    uint32_t flags = kJudgeBesideMap;
    if (listingGiven || seen.saved.savedUnclean != 0) flags |= kJudgeAlways;
    ReadingJudgement judged;
    if (judgeReading(*seen.archive, &seen.saved.tallies, flags, judged) != Status::Ok) return;
    const Judgement& best = judged.best;
    if (judged.reading == HintKind::NotAMap) {
        // Said before the listing; the files may be the other way round.
        if (judged.proposal == Proposal::Swapped)
            hints.push_back(formatted("'%s' reads as the volume of '%s': ", judged.volume.c_str(),
                                      judged.map.c_str()) +
                            cleanFigures(best) + ": " +
                            commandFor(seen, best, judged.volume, judged.map.c_str()));
        return;
    }
    if (judged.reading == HintKind::OneFile)
        hints.push_back(formatted("the map and the volume are one file ('%s'): /n names the volume, the other file "
                                  "of the archive",
                                  archiveVolumeName(*seen.archive)));
    if (judged.reading == HintKind::VolumeEmpty)
        hints.push_back(formatted("the volume '%s' is empty: does /n name the right file?",
                                  archiveVolumeName(*seen.archive)));
    if (!judged.judged) return;
    const bool noVolume = !archiveHasVolume(*seen.archive);
    if (judged.candidates == 0 || best.verdict == Verdict::NoVolume) {
        if (noVolume) hints.push_back(noVolumeFoundText(seen));
        return;
    }
    const std::string& volume = judged.volume;
    const bool inside = best.verdict == Verdict::EntriesPastVolume && best.readClean != 0;
    // A volume whose path is too long to be named (judged.volume empty) gets no command.
    if (judged.proposal == Proposal::Settings && volume.empty()) return;
    if (judged.proposal != Proposal::Settings) {
        // Read as well as it can be: a cut volume is said to be cut, and a
        // reading nothing mends is said in words that name no switch.
        if (best.verdict != Verdict::Clean && best.verdict != Verdict::Undecided) {
            const std::string text = verdictText(best, volume);
            if (!text.empty()) hints.push_back(text);
        }
        return;
    }
    std::string found;
    if (noVolume) {
        // The volume the run looked for is not there: the file that may be it.
        const char* looked = archiveVolumeName(*seen.archive);
        found = *looked == '\0' ? std::string("/n named no volume; ")
                                : formatted("the volume '%s' could not be opened; ", looked);
        if (judged.candidates > 1)
            found += formatted("of the %u files beside the map that may be it, ", judged.candidates);
        found += formatted("'%s' reads as the volume: ", volume.c_str());
    } else if (!sameFile(volume, archiveVolumeName(*seen.archive))) {
        found = formatted("'%s' reads as the volume: ", volume.c_str());
    }
    const bool damaged = best.verdict == Verdict::HeadersWrong || best.verdict == Verdict::DecodesFail;
    const std::string figures =
        inside ? formatted("the volume ends at byte %llu: %llu of the %llu entries checked lie inside it and read "
                           "clean as",
                           number(best.volumeSize), number(best.readClean), number(best.sampled))
               : (damaged ? "some entries read badly under every setting (the volume is damaged), and "
                          : "") +
                     cleanFigures(best);
    // Files this run saved under the wrong settings are not the user's:
    // the command is best run where they are not.
    if (seen.saved.savedUnclean != 0)
        hints.push_back(formatted("%llu of the files this run saved did not read clean under its settings: run the "
                                  "command below in an empty folder, or remove them first",
                                  number(static_cast<uint64_t>(seen.saved.savedUnclean))));
    hints.push_back(found + figures + ": " + commandFor(seen, best, volume));
}

// ---- The command line ----

// Whether `word` is a switch group written without its first slash: m1,
// p3, v1, h or nNAME pieces, the later ones behind a "/" (m3/v3/p3).
bool switchesWithoutSlash(const char* word, bool dashed, bool alone) {
    bool any = false;
    for (const char* piece = word; *piece != '\0';) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(piece[0])));
        if (letter == 'n' && piece[1] != '\0' && (dashed || any)) return true;  // the name takes the rest
        size_t length = 0;
        if ((letter == 'm' || letter == 'p' || letter == 'v') && (piece[1] == '1' || piece[1] == '3'))
            length = 2;
        else if (letter == 'h' && (dashed || any) && !alone)
            length = 1;
        if (length == 0 || (piece[length] != '\0' && piece[length] != '/')) return false;
        any = true;
        piece += piece[length] == '/' ? length + 1 : length;
    }
    return any;
}

// The command line written right: switches written with a dash, two
// dashes or no slash (-m3, --m3, -m3/v3/p3, p3, -nNAME, -h with other
// arguments) given their slash, each noted in `said`; a bare /n whose name
// followed after a space (and was taken as the map) joined to it, noted
// in `joined`. A dash and digits is a dump index.
std::string correctedCommand(const RunSeen& seen, std::string& said, bool& joined) {
    const CommandLineNotes& notes = *seen.notes;
    std::string command = shellQuoted(seen.argv[0]);
    for (int i = 1; i < seen.argc; ++i) {
        const char* a = seen.argv[i];
        const size_t dashes = a[0] == '-' ? (a[1] == '-' ? 2 : 1) : 0;
        const char* word = a + dashes;
        const bool slashless = switchesWithoutSlash(word, dashes != 0, seen.argc <= 2);
        std::string argument(a);
        if (slashless) argument.replace(0, dashes, 1, '/');  // its dashes, or none, become one slash
        if (slashless) {
            said += formatted("%stry /%s for '%s'", said.empty() ? "" : "; ", word, a);
        } else if (i == notes.bareVolumeSwitch && notes.mapArgument == i + 1 && i + 2 < seen.argc) {
            argument += seen.argv[++i];
            joined = true;
        }
        command += ' ';
        command += shellQuoted(argument);
    }
    return command;
}

void slashHint(const RunSeen& seen, std::vector<std::string>& hints) {
    std::string said;
    bool joined = false;
    const std::string command = correctedCommand(seen, said, joined);
    if (said.empty()) return;
    std::string hint = "switches start with /: ";
    hint += said;
    hint += ": ";
    hint += command;
    hints.push_back(hint);
}

// The system's reason the map could not be opened.
void mapNotOpenedHint(const RunSeen& seen, std::vector<std::string>& hints) {
    if (seen.archive != nullptr || seen.settings->mapPath == nullptr) return;
    const char* map = seen.settings->mapPath;
    std::error_code error;
    std::string reason;
    if (std::filesystem::is_directory(pathOf(map), error)) {
        reason = "it is a folder";
    } else {
        platform::InputFile file;
        errno = 0;
        if (platform::openForReading(map, file)) {
            platform::closeFile(file);
            return;
        }
        reason = errno != 0 ? std::strerror(errno) : "it can't be read";
    }
    hints.push_back(formatted("the map '%s' could not be opened: %s", map, reason.c_str()));
}

// A switch group that looks like a path: text after where it ended that
// holds "/" or ".", or the name of an existing file.
void absolutePathHint(const RunSeen& seen, std::vector<std::string>& hints) {
    for (const CommandLineNotes::StrayText& stray : seen.notes->strayText) {
        std::error_code error;
        const bool isFile = std::filesystem::is_regular_file(pathOf(stray.argument), error);
        if (!isFile && std::strpbrk(stray.left, "/.") == nullptr) continue;
        std::string here;
        if (isFile) {
            const std::filesystem::path relative = std::filesystem::relative(pathOf(stray.argument), error);
            if (!error && !relative.empty()) here = " (here: " + textOf(relative) + ")";
        }
        hints.push_back(formatted("'%s' was read as switches, because it starts with /: give the map's path relative "
                                  "to the current folder%s",
                                  stray.argument, here.c_str()));
        return;
    }
}

void emptyVolumeNameHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const CommandLineNotes& notes = *seen.notes;
    const char* volume = seen.settings->volumeName;
    if (notes.bareVolumeSwitch == 0 || volume == nullptr || *volume != '\0') return;
    std::string taken;
    if (notes.mapArgument == notes.bareVolumeSwitch + 1)
        taken = formatted("; '%s' after it was taken as the map", seen.argv[notes.mapArgument]);
    std::string said;
    bool joined = false;
    const std::string command = correctedCommand(seen, said, joined);
    if (joined) {
        taken += ": ";
        taken += command;
    }
    hints.push_back("/n names no volume: put the name right after it, with no space (/nresource.000)" + taken);
}

void dumpIndexHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const char* text = seen.notes->dumpIndexText;
    if (text == nullptr || seen.archive == nullptr) return;
    const size_t count = archiveEntryCount(*seen.archive);
    const int32_t index = seen.settings->dumpIndex;
    const std::string range = count == 0 ? std::string("the map lists no entry")
                                         : formatted("give a number from 1 to %zu, or -1 for every entry", count);
    if (std::strpbrk(text, "0123456789") == nullptr)
        hints.push_back(formatted("'%s' is not an entry number, so nothing was saved: %s", text, range.c_str()));
    else if (index > 0 && static_cast<uint64_t>(index) > count)
        hints.push_back(formatted("entry %d is past the last entry, so nothing was saved: %s", index, range.c_str()));
}

void unsavedHints(const RunSeen& seen, std::vector<std::string>& hints) {
    const SaveCounts& saved = seen.saved;
    if (saved.noVolume != 0)
        hints.push_back(formatted("%d %s not saved: the volume '%s' could not be opened; it is looked up in the "
                                  "current folder, not beside the map (give its path with /n)",
                                  saved.noVolume, entriesWord(saved.noVolume), seen.settings->volumeName));
    if (saved.outputErrors != 0)
        hints.push_back(formatted("%d %s not saved: output error (a file could not be created or written in the "
                                  "current folder)",
                                  saved.outputErrors, entriesWord(saved.outputErrors)));
    if (saved.noMemory != 0)
        hints.push_back(formatted("%d %s not saved: not enough memory", saved.noMemory, entriesWord(saved.noMemory)));
}

// Help where people look for it: the program has no help switch, so the
// usual ones, given alone, are taken for the map; the hint says in words
// what the usage line says.
void helpHint(const RunSeen& seen, std::vector<std::string>& hints) {
    static constexpr const char* kHelpWords[] = {"--help", "-h", "-?", "help", "--version", "/?"};
    if (seen.argc != 2 || seen.archive != nullptr) return;
    const char* argument = seen.argv[1];
    bool asked = false;
    for (const char* word : kHelpWords) asked = asked || std::strcmp(argument, word) == 0;
    std::error_code error;
    if (!asked || std::filesystem::exists(pathOf(argument), error)) return;
    hints.push_back("ploxen takes no help switch; its usage: ploxen [switches] <map> [dump_index], and the first "
                    "line of its output gives its version");
    hints.push_back("switches: /p1 or /p3 unpack packed entries as DCL (implode) or LZS; /m1 or /m3 read the map "
                    "as generation 1 or 32; /v1 or /v3 read the volume as generation 1 or 32; /h writes a type "
                    "header before each saved file; /nNAME names the volume (no space after /n)");
    hints.push_back("dump_index: a number saves that entry, -1 saves every entry, none lists only; 'man ploxen' "
                    "tells the rest");
}

// `ploxen -1 resource.map`: the dump index first, the map after it.
void mapComesFirstHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const char* map = seen.settings->mapPath;
    const char* index = seen.notes->dumpIndexText;
    if (seen.archive != nullptr || map == nullptr || index == nullptr) return;
    const bool mapLooksLikeAnIndex = std::strspn(map, "-0123456789") == std::strlen(map) && *map != '\0';
    std::error_code error;
    if (!mapLooksLikeAnIndex || !std::filesystem::is_regular_file(pathOf(index), error)) return;
    hints.push_back(formatted("'%s' was taken as the map and '%s' as the entry number: the map comes first "
                              "(ploxen %s %s)",
                              map, index, index, map));
}

void replacedFilesHint(const RunSeen& seen, std::vector<std::string>& hints) {
    const SaveCounts& saved = seen.saved;
    if (saved.replaced == 0) return;
    std::string names;
    for (const std::string& name : saved.firstReplaced) names += (names.empty() ? "" : ", ") + name;
    if (saved.replaced > static_cast<int>(saved.firstReplaced.size()))
        names += formatted(" and %d more", saved.replaced - static_cast<int>(saved.firstReplaced.size()));
    const bool one = saved.replaced == 1;
    hints.push_back(formatted("%d %s that %s in this folder before the run %s replaced (%s): files of an "
                              "earlier run are replaced as they should be; to keep files of your own, save into an "
                              "empty folder",
                              saved.replaced, one ? "file" : "files", one ? "was" : "were", one ? "was" : "were",
                              names.c_str()));
}

}  // namespace

std::string quotedForShell(const std::string& argument, Shell shell) {
    if (shell == Shell::Cmd) {
        // cmd passes a quoted argument on whole; the program's start-up code
        // then reads a backslash before a quote as escaping it, so the
        // backslashes that end a quoted argument are doubled. (A '%' may
        // still be expanded by cmd: file names rarely hold one.)
        if (!argument.empty() && argument.find_first_of(" \t&|<>^()%!\"") == std::string::npos) return argument;
        std::string text = "\"" + argument;
        for (size_t end = argument.size(); end > 0 && argument[end - 1] == '\\'; --end) text += '\\';
        return text + "\"";
    }
    if (!argument.empty() &&
        argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./=+,:@%-") ==
            std::string::npos)
        return argument;
    std::string text = "'";
    for (const char c : argument) {
        if (c == '\'')
            text += "'\\''";
        else
            text += c;
    }
    text += '\'';
    return text;
}

std::vector<std::string> earlyHintsFor(const RunSeen& seen) {
    std::vector<std::string> hints;
    if (seen.archive == nullptr) return hints;
    const std::vector<Hint> rules = archiveHints(*seen.archive);
    if (!rules.empty() && rules[0].kind == HintKind::NotAMap) hints.push_back(notAMapText(seen, rules[0].detail));
    return hints;
}

std::vector<std::string> hintsFor(const RunSeen& seen) {
    std::vector<std::string> hints;
    helpHint(seen, hints);
    if (hints.empty()) mapNotOpenedHint(seen, hints);
    slashHint(seen, hints);
    mapComesFirstHint(seen, hints);
    absolutePathHint(seen, hints);
    emptyVolumeNameHint(seen, hints);
    judgedHints(seen, hints);
    dumpIndexHint(seen, hints);
    unsavedHints(seen, hints);
    replacedFilesHint(seen, hints);
    return hints;
}

namespace {

void print(const std::vector<std::string>& hints) {
    for (const std::string& hint : hints) console::writeText(stderr, "ploxen: hint: " + hint + "\n");
}

}  // namespace

void printEarlyHints(const RunSeen& seen) { print(earlyHintsFor(seen)); }

void printHints(const RunSeen& seen) { print(hintsFor(seen)); }

}  // namespace ploxen
