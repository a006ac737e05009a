# cross_compiled_module(NAME SOURCE_DIR dir BINARY_DIR dir [ARGS -D...]
#                       [DEPENDS targets...] [BYPRODUCTS files...])
# The module build of a gauge project (quandel.gau, the test fixtures),
# configured here directly with the gauge toolchain and the gaugebench
# package as the build tree holds it (kit/), its modules written into this
# build folder. No build type is passed: the package fixes every flag, so
# this project's build type cannot change a module's bytes. It is rebuilt on
# every build; its own project decides what is stale.
include(ExternalProject)
function(cross_compiled_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SOURCE_DIR;BINARY_DIR" "ARGS;DEPENDS;BYPRODUCTS")
  ExternalProject_Add(${name}
    SOURCE_DIR ${ARG_SOURCE_DIR}
    BINARY_DIR ${ARG_BINARY_DIR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/kit/cmake/gauge-toolchain.cmake
      -Dgaugebench_DIR=${CMAKE_BINARY_DIR}/kit
      -DGAUGEBENCH_OUTPUT_DIR=${CMAKE_BINARY_DIR}
      ${ARG_ARGS}
    DEPENDS ${ARG_DEPENDS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ARG_BYPRODUCTS})
endfunction()
