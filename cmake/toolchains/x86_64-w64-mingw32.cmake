# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with Debian's g++-mingw-w64-x86-64. The
# programs are linked statically, so ploxen.exe needs no DLL beside it; wine
# runs them here, tests included.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
# The POSIX thread model: GoogleTest needs std::mutex.
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# ploxen.dll carries the C++ run-time inside it, so it needs no other DLL.
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
# wine, through a script that runs a program once more if wine's own link to
# its server breaks before the program starts.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
