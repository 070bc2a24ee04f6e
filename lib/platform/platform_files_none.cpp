// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The platform module where there is no file system (WebAssembly): no file
// opens, so archives come from memory alone, and every file call reports
// nothing held.
#if defined(__wasi__)
#include "platform_files.h"

namespace ploxen::platform {

bool openForReading(const char*, InputFile& file) {
    file.handle = -1;
    return false;
}

bool openRegularFileForReading(const char*, InputFile& file) {
    file.handle = -1;
    return false;
}

void closeFile(InputFile& file) { file.handle = -1; }

bool fileSize(const InputFile&, uint64_t& size) {
    size = 0;
    return false;
}

size_t readAt(const InputFile&, uint64_t, uint8_t*, size_t) { return 0; }

size_t readFromStart(const InputFile&, uint8_t*, size_t) { return 0; }

FileIdentity identityOf(const InputFile&) { return FileIdentity{}; }

FileIdentity identityOfHandle(intptr_t) { return FileIdentity{}; }

bool openFolder(const char*, FolderReader& folder) {
    folder.state = nullptr;
    return false;
}

bool nextName(FolderReader&, char*, size_t) { return false; }

void closeFolder(FolderReader& folder) { folder.state = nullptr; }

}  // namespace ploxen::platform
#endif
