# SPDX-FileCopyrightText: 2026 The ploxen authors
# SPDX-License-Identifier: MIT
"""Builds the ploxen extension with libploxen inside it, from the library's
own sources: the source list and the version are read from the CMake build
(lib/CMakeLists.txt and the top CMakeLists.txt), so the two never differ."""
import os
import re
import sys

# What the build needs, named when it is missing: a Python whose
# environment lacks them otherwise fails deep inside with no hint.
for needed, package in (("setuptools", "python3-setuptools"), ("wheel", "python3-wheel")):
    try:
        __import__(needed)
    except ImportError:
        sys.exit(f"setup.py: building ploxen needs '{needed}' in this Python's environment (on Debian: "
                 f"apt-get install {package}, and a virtual environment made with --system-site-packages); "
                 "see doc/python.md")
if sys.version_info < (3, 11):
    sys.exit("setup.py: ploxen needs CPython 3.11 or later")

from setuptools import Extension, setup  # noqa: E402
from setuptools.command.build_ext import build_ext  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
os.chdir(HERE)
ROOT = os.path.dirname(HERE)


def cmake_text(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def project_version():
    match = re.search(r"project\(ploxen VERSION (\d+)\.(\d+)\.(\d+)", cmake_text("CMakeLists.txt"))
    if match is None:
        sys.exit("setup.py: no version in CMakeLists.txt")
    return tuple(match.groups())


def library_sources():
    """The library's sources and its platform module's, as CMake lists them."""
    text = cmake_text("lib", "CMakeLists.txt")
    listed = re.search(r"set\(PLOXEN_LIBRARY_SOURCES(.*?)\)", text, re.S).group(1).split()
    platform = re.search(r"add_library\(ploxen_platform_code OBJECT(.*?)\)", text, re.S).group(1).split()
    # Relative to this folder, as setuptools asks; their objects land in
    # build/ all the same.
    return [os.path.relpath(os.path.join(ROOT, "lib", name), HERE) for name in listed + platform]


VERSION = project_version()
GENERATED = os.path.join(HERE, "build", "generated")


def write_version_header():
    """version.h as CMake writes it from version.h.in."""
    template = cmake_text("include", "ploxen", "version.h.in")
    major, minor, patch = VERSION
    text = (template.replace("@PROJECT_VERSION_MAJOR@", major).replace("@PROJECT_VERSION_MINOR@", minor)
            .replace("@PROJECT_VERSION_PATCH@", patch).replace("@PROJECT_VERSION@", ".".join(VERSION)))
    os.makedirs(os.path.join(GENERATED, "ploxen"), exist_ok=True)
    path = os.path.join(GENERATED, "ploxen", "version.h")
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class BuildExtension(build_ext):
    """Compiles as the CMake build does: C++20, optimised, 64-bit file
    offsets; the library's names stay hidden inside the module."""

    def finalize_options(self):
        super().finalize_options()
        # One compile job per processor: the library is some twenty files.
        if not self.parallel:
            self.parallel = os.cpu_count() or 1

    def build_extensions(self):
        write_version_header()
        if self.compiler.compiler_type == "msvc":
            sys.exit("setup.py: the library's sources need GCC or Clang; on Windows, build with MSYS2's "
                     "UCRT64 Python and GCC (see doc/python.md)")
        else:
            flags = ["-std=c++20", "-O3", "-fvisibility=hidden", "-fvisibility-inlines-hidden"]
            if sys.platform != "win32":
                flags.append("-D_FILE_OFFSET_BITS=64")
            # The C++ driver accepts -std=c++20; drop the C-only flags
            # Python's own build asks for.
            for attribute in ("compiler_so", "compiler"):
                command = getattr(self.compiler, attribute, None)
                if command:
                    setattr(self.compiler, attribute,
                            [arg for arg in command if arg not in ("-Wstrict-prototypes", "-std=c99")])
        for extension in self.extensions:
            extension.extra_compile_args = flags + extension.extra_compile_args
            extension.extra_link_args = ["-s"] + extension.extra_link_args  # no symbols: a smaller module
        super().build_extensions()


setup(
    version=".".join(VERSION),
    ext_modules=[
        Extension(
            "ploxen._ploxen",
            sources=[os.path.join("ext", "_ploxen.cpp")] + library_sources(),
            include_dirs=[os.path.join(ROOT, "include"), GENERATED, os.path.join(ROOT, "lib"),
                          os.path.join(ROOT, "lib", "platform")],
            define_macros=[("PLOXEN_STATIC", None), ("Py_LIMITED_API", "0x030B0000")],
            py_limited_api=True,
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExtension},
    options={"bdist_wheel": {"py_limited_api": "cp311"}},
)
