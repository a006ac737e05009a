# Cross toolchain for gauge modules: clang compiles for 32-bit Windows, the
# mingw-w64 i686 g++ driver links with GNU ld (it honours the .def file's
# library name and writes ordinal base 1), windres compiles resources. The
# gaugebench package configures a gauge's module build with it; nobody needs
# to name it on a command line.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-windows-gnu)
# For a project that enables C too (project() without LANGUAGES NONE).
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-w64-windows-gnu)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(GAUGEBENCH_LINKER_DRIVER i686-w64-mingw32-g++)
set(GAUGEBENCH_OBJCOPY i686-w64-mingw32-objcopy)
# Tells the gaugebench package that this configure builds the modules.
set(GAUGEBENCH_MODULE_BUILD ON)

# The module has no run-time library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# find_package(gaugebench) in the module build looks where it is told.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
