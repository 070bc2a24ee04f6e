// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// A loop device for the tests that need a block device.
#pragma once

#if !defined(_WIN32)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ploxen::test {

// A loop device over an image file, detached again when it goes out of
// scope; `path` stays empty where none can be attached (not root, no
// losetup, no free device).
struct LoopDevice {
    std::string path;
    explicit LoopDevice(const std::string& image) {
        if (geteuid() != 0) return;
        FILE* pipe = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) return;
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) path = line;
        if (pclose(pipe) != 0) path.clear();
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    }
    ~LoopDevice() {
        if (!path.empty()) (void)std::system(("losetup -d '" + path + "'").c_str());
    }
};

}  // namespace ploxen::test
#endif
