/* SPDX-FileCopyrightText: 2026 The ploxen authors
 * SPDX-License-Identifier: MIT */
/* Marks the functions the library exports. Users of the static library
 * define PLOXEN_STATIC (the CMake and pkg-config files do it for them). */
#ifndef PLOXEN_EXPORT_H
#define PLOXEN_EXPORT_H

#if defined(PLOXEN_STATIC)
#define PLOXEN_API
#elif defined(_WIN32)
#if defined(PLOXEN_BUILDING_SHARED)
#define PLOXEN_API __declspec(dllexport)
#else
#define PLOXEN_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define PLOXEN_API __attribute__((visibility("default")))
#else
#define PLOXEN_API
#endif

#endif
