# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Packages, made by cpack in the build folder: for Linux the Debian
# packages ploxen, libploxen1 and libploxen-dev, for the processor the build
# is for; for Windows one ZIP.
set(CPACK_PACKAGE_NAME ploxen)
set(CPACK_PACKAGE_VENDOR "ploxen developers")
set(CPACK_PACKAGE_CONTACT "ploxen developers <${PLOXEN_MAINTAINER_ADDRESS}>")
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program runtime development)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ploxen developers <${PLOXEN_MAINTAINER_ADDRESS}>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ploxen)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
"list and extract the resources of a game resource archive
ploxen reads a game engine's two-file resource archive: a map that indexes
the resources by type and id, and a volume that holds each resource behind
a short header, stored or packed. It lists every directory and entry of
both archive generations (1 and 32) and saves one entry or all of them as
files, unpacking LZS and PKWARE DCL (implode) data. It is made for damaged
archives: it never reads or writes outside its buffers, and a damaged
entry costs only the bytes it holds. ploxen-stream unpacks and packs bare
LZS and DCL streams from files and pipes, in the manner of gzip.")

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libploxen1)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  # A shlibs file and an ldconfig trigger for the package that holds the
  # shared library.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # dpkg runs ldconfig through the trigger, so the scripts cpack writes to
  # call it are taken out once the packages are made, and the library
  # packages are marked Multi-Arch: same (cmake/debian/finish_packages.cmake).
  # The symbols file lists every name of the C interface with the version
  # that brought it; CI checks the built library against it.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/triggers ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/symbols)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/finish_packages.cmake)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"game resource archive reader and LZS and DCL codec library
libploxen reads a game engine's two-file resource archive (generations 1
and 32): its directories and entries, and each entry's bytes, copied or
unpacked. It also unpacks and packs bare LZS and PKWARE DCL (implode)
streams, whole or in chunks, on buffers the caller gives. Every call
reports an outcome; nothing prints.
.
This package holds the shared library.")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libploxen-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libploxen1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"game resource archive reader and LZS and DCL codec library (development)
libploxen reads a game engine's two-file resource archive (generations 1
and 32), and unpacks and packs bare LZS and PKWARE DCL (implode) streams.
.
This package holds the C and C++ headers, the static library, and the
files CMake (find_package) and pkg-config use to find them.")

  if(PLOXEN_PROGRAMS_SHARED)
    # The programs use the library this build makes, and no older one.
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libploxen1 (>= ${PROJECT_VERSION})")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps cannot read the target's libraries: the library needs
    # the C and C++ run-time libraries, named here as dpkg-shlibdeps would
    # on the target, and so do the programs.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
    endif()
    set(PLOXEN_TARGET_RUNTIME "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${PLOXEN_TARGET_RUNTIME}")
    if(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS)
      string(APPEND CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS ", ")
    endif()
    string(APPEND CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${PLOXEN_TARGET_RUNTIME}")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Where dpkg-shlibdeps finds the library the programs need: in this
    # build, as the package that ships it is not installed yet (the
    # dependency on it is stated above).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
  endif()
endif()
include(CPack)
