# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
# Run by cpack after it has made the packages, for what cpack can't say:
# - For a package that holds a shared library cpack writes postinst and
#   postrm scripts that call ldconfig; Debian runs ldconfig through the
#   package's trigger instead, so the scripts are taken out.
# - The library packages install into the multiarch folders, so several
#   architectures' can be installed side by side (for cross-building):
#   they are Multi-Arch: same.
# Each is then built again from its tree.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "^libploxen[0-9a-z-]*_.*\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  file(READ "${tree}/DEBIAN/control" control)
  string(STRIP "${control}" control)
  string(APPEND control "\nMulti-Arch: same\n")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
