# The Debian package: `cpack -G DEB` in the build folder (or
# scripts/package.sh) writes package/gaugebench_VERSION_ARCH.deb with what
# cmake --install puts under /usr. Its dependencies are the Debian packages of
# the shared libraries the programs load, computed by dpkg-shlibdeps (the
# `dpkg-dev` package; CPack also needs `file`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gaugebench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "quandel developers")
set(CPACK_PACKAGE_CONTACT "quandel developers <maintainers@quandel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test bench for the quandel.gau panel gauge, with the gauge itself")
# One string (several arguments to set() would make a list).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "gaugebench loads quandel.gau, a Flight Simulator 98 panel gauge module (a 32-bit\n"
  "Windows DLL showing a speed-brake lever), runs its code in the Unicorn x86\n"
  "emulator, plays the simulator's panel host for it and shows what it does:\n"
  "the module's records as the host finds them, rendered frames as PNG,\n"
  "scenario scripts with expectations, and a live view in a web browser.\n"
  "gaugebench_stats prints the module's instruction counts, size and speed.\n"
  "The module is installed as /usr/share/quandel/quandel.gau. With it comes the\n"
  "kit for building a gauge of one's own: the headers of the panel interface\n"
  "(/usr/include/gaugebench), a CMake package (find_package(gaugebench)) and\n"
  "gaugebench-bitmap, which makes a gauge's bitmaps from PNG pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The emulator, libpng and libwebp are linked in, so they are no dependency;
# the disassembler is loaded only when a fault report needs it, so
# dpkg-shlibdeps does not see it: its package is named here, after its soname
# as Debian names library packages (libcapstone.so.4: libcapstone4).
string(REGEX REPLACE "^(lib[a-z]+)\\.so\\.([0-9]+)$" "\\1\\2" capstone_package ${CAPSTONE_SONAME})
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${capstone_package})
# What building a gauge of one's own needs (find_package(gaugebench), the
# project `gaugebench new` writes): CMake and a build tool, clang for the
# i686 code, the mingw linker driver and windres for the DLL and its bitmaps.
# make comes first: apt installs the first of alternatives, and it is what
# CMake uses when no generator is named.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake, make | ninja-build, clang, g++-mingw-w64-i686-win32")
# `gaugebench view --open` opens the page with xdg-open when it is there;
# --gdb is for gdb, and --coverage's tracefile for lcov's genhtml. (libdwarf,
# which reads the symbol file's lines, is linked in.)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils, gdb, lcov")

include(CPack)
