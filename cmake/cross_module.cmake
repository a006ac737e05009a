# cross_compiled_module(NAME SOURCE_DIR dir BINARY_DIR dir [ARGS -D...]
#                       [DEPENDS targets...] [BYPRODUCTS files...])
# A 32-bit Windows module built by a CMake project of its own with the
# module's toolchain. No build type is passed: cmake/gauge-module.cmake fixes
# every flag, so this project's build type cannot change the module's bytes.
# It is rebuilt on every build; its own project decides what is stale.
include(ExternalProject)
function(cross_compiled_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SOURCE_DIR;BINARY_DIR" "ARGS;DEPENDS;BYPRODUCTS")
  ExternalProject_Add(${name}
    SOURCE_DIR ${ARG_SOURCE_DIR}
    BINARY_DIR ${ARG_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake ${ARG_ARGS}
    DEPENDS ${ARG_DEPENDS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ARG_BYPRODUCTS})
endfunction()
