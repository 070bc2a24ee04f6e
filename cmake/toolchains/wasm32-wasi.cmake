# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# WebAssembly with Debian's clang, wasi-libc and wasm32 libc++ (packages
# clang, wasi-libc, libc++-dev-wasm32, libclang-rt-dev-wasm32). Builds the
# library and the module the JavaScript package loads (js/), nothing else:
# there is no file system, so archives come from memory.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(PLOXEN_WASM ON)
# Bulk memory: a copy of many bytes is one memory.copy, which the engine
# runs as its own memmove, rather than a call into wasi-libc's memcpy built
# as WebAssembly. The engines the package supports (Node 18 on, current
# Chromium and Firefox) all have it.
set(CMAKE_C_FLAGS_INIT "-mbulk-memory")
set(CMAKE_CXX_FLAGS_INIT "-mbulk-memory")
