# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Installation, in three parts that become the three Debian packages:
#   program      the ploxen program and its manual page
#   runtime      the shared library
#   development  the headers, the static library, the shared library's link
#                name, and the CMake and pkg-config files
# On Windows everything lands in one folder for the ZIP: the program, the
# DLL, the README and the manual as plain text at the top, the headers in
# include/, the import and static libraries in lib/.
include(CMakePackageConfigHelpers)

set(PLOXEN_MAINTAINER_ADDRESS "ploxen@localhost" CACHE STRING
  "The address in the packages' Maintainer field, the project's owner's to set")

if(WIN32)
  set(PLOXEN_PROGRAM_DIR .)
else()
  set(PLOXEN_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS ploxen ploxen-stream RUNTIME DESTINATION ${PLOXEN_PROGRAM_DIR} COMPONENT program)

install(TARGETS ploxen_shared EXPORT ploxenTargets
  RUNTIME DESTINATION ${PLOXEN_PROGRAM_DIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS ploxen_static EXPORT ploxenTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# Packages carry no debugging information in the static library and no
# compiler notes (.comment) in any binary, as Debian's own do; cpack strips
# the rest.
option(PLOXEN_PACKAGE_STRIP "Strip what installs as a distribution's packages do" OFF)
if(PLOXEN_PACKAGE_STRIP AND CMAKE_STRIP)
  foreach(installed_component
      "development:${CMAKE_INSTALL_LIBDIR}/libploxen.a:--strip-debug"
      "runtime:${CMAKE_INSTALL_LIBDIR}/libploxen.so.${PROJECT_VERSION}:"
      "program:${PLOXEN_PROGRAM_DIR}/ploxen:" "program:${PLOXEN_PROGRAM_DIR}/ploxen-stream:")
    string(REPLACE ":" ";" parts "${installed_component}")
    list(GET parts 0 component)
    list(GET parts 1 file)
    list(GET parts 2 how)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" ${how} --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${component})
  endforeach()
endif()
install(FILES
    include/ploxen/export.h
    include/ploxen/ploxen.h
    include/ploxen/ploxen.hpp
    ${PROJECT_BINARY_DIR}/include/ploxen/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ploxen COMPONENT development)

# find_package(ploxen) gives ploxen::ploxen (shared) and ploxen::ploxen_static.
set(PLOXEN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ploxen)
install(EXPORT ploxenTargets NAMESPACE ploxen:: DESTINATION ${PLOXEN_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/ploxenConfig.cmake.in ${PROJECT_BINARY_DIR}/ploxenConfig.cmake
  INSTALL_DESTINATION ${PLOXEN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ploxenConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ploxenConfig.cmake ${PROJECT_BINARY_DIR}/ploxenConfigVersion.cmake
  DESTINATION ${PLOXEN_CMAKE_DIR} COMPONENT development)

# The prefix in the pkg-config files: by default found from where the file
# lies, so that an installed tree can move; a distribution's packages give
# their prefix (/usr), so that pkg-config leaves out the system's folders.
file(RELATIVE_PATH PLOXEN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
set(PLOXEN_PC_PREFIX "\${pcfiledir}/${PLOXEN_PC_TO_PREFIX}" CACHE STRING
  "The prefix the pkg-config files name (default: relative to where they lie)")
# Two modules: ploxen links the shared library (pkg-config --static adds the
# C++ run-time and the static library's definition, for a link that names
# libploxen.a itself); ploxen-static links the static library, so that the
# program needs no libploxen.so.
list(TRANSFORM PLOXEN_CXX_RUNTIME PREPEND -l OUTPUT_VARIABLE PLOXEN_PC_PRIVATE_LIBS)
list(JOIN PLOXEN_PC_PRIVATE_LIBS " " PLOXEN_PC_PRIVATE_LIBS)
foreach(module ploxen ploxen-static)
  configure_file(cmake/${module}.pc.in ${PROJECT_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)
endforeach()

# The manual pages, with the build's version.
foreach(manual ploxen ploxen-stream)
  configure_file(doc/${manual}.1.in ${PROJECT_BINARY_DIR}/${manual}.1 @ONLY)
endforeach()

if(WIN32)
  # For someone at a Command Prompt: a README of its own and the manual as
  # plain text, without hyphenation, both with CR LF line ends.
  find_program(GROFF groff REQUIRED)
  add_custom_command(OUTPUT ploxen.txt ploxen-stream.txt README.txt LICENSE.txt THIRD-PARTY.txt
    COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 ${PROJECT_BINARY_DIR}/ploxen.1 > ploxen-lf.txt
    COMMAND ${CMAKE_COMMAND} -DIN=ploxen-lf.txt -DOUT=ploxen.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 ${PROJECT_BINARY_DIR}/ploxen-stream.1 > ploxen-stream-lf.txt
    COMMAND ${CMAKE_COMMAND} -DIN=ploxen-stream-lf.txt -DOUT=ploxen-stream.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/doc/README-windows.txt -DOUT=README.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE -DOUT=LICENSE.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/doc/third-party.txt -DOUT=THIRD-PARTY.txt
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${PROJECT_BINARY_DIR}/ploxen.1 ${PROJECT_BINARY_DIR}/ploxen-stream.1 doc/README-windows.txt cmake/crlf.cmake
            LICENSE doc/third-party.txt
    COMMENT "Writing the manuals, the README and the licence as Windows text")
  add_custom_target(windows_text ALL DEPENDS ploxen.txt ploxen-stream.txt README.txt LICENSE.txt THIRD-PARTY.txt)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/ploxen.txt ${PROJECT_BINARY_DIR}/ploxen-stream.txt
    ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/THIRD-PARTY.txt DESTINATION . COMPONENT program)
else()
  # Debian's way: manual pages and changelogs gzipped, reproducibly (-n),
  # and a copyright file and changelog in each package's doc folder.
  configure_file(doc/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  add_custom_command(OUTPUT ploxen.1.gz ploxen-stream.1.gz changelog.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/ploxen.1 > ploxen.1.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/ploxen-stream.1 > ploxen-stream.1.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/ploxen.1 ${PROJECT_BINARY_DIR}/ploxen-stream.1 ${PROJECT_BINARY_DIR}/changelog
    COMMENT "Compressing the manual pages and the changelog")
  add_custom_target(compressed_docs ALL DEPENDS ploxen.1.gz ploxen-stream.1.gz changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/ploxen.1.gz ${PROJECT_BINARY_DIR}/ploxen-stream.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  foreach(component_package program:ploxen runtime:libploxen1 development:libploxen-dev)
    string(REPLACE ":" ";" pair ${component_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES doc/copyright ${PROJECT_BINARY_DIR}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()
