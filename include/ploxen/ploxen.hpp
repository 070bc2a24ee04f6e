// libploxen, the C++ interface: reads a game engine's two-file resource
// archive (generations 1 and 32), and unpacks and packs the two formats
// inside it, LZS and PKWARE DCL implode.
//
//   status.hpp     Status, the outcome of every call that can fail
//   catalogue.hpp  type names and extensions, saved file names and headers
//   codecs.hpp     the LZS and DCL decoders and packers, whole and streaming
//   archive.hpp    opening an archive, its directories and entries, reading one
//
// The C interface, for other languages and compilers, is ploxen.h.
#pragma once

#include "ploxen/archive.hpp"
#include "ploxen/catalogue.hpp"
#include "ploxen/codecs.hpp"
#include "ploxen/export.h"
#include "ploxen/status.hpp"
#include "ploxen/version.h"

namespace ploxen {

// The library's version at run time, "1.0.0"; PLOXEN_VERSION_TEXT gives
// the version the caller was compiled against.
PLOXEN_API const char* versionText() noexcept;

}  // namespace ploxen
