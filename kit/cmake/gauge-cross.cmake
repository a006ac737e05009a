# The module build: configured with gauge-toolchain.cmake, it compiles and
# links each module that add_gauge_module names. Included by the package's
# config file in the directory that calls find_package(gaugebench).
#
# Every flag is stated here. The flags CMake would add for the build type
# (-O3 -DNDEBUG for Release, -g for Debug and so on) and CXXFLAGS, LDFLAGS and
# RCFLAGS from the environment are cleared in the including directory, so that
# no configuration of this project or of a parent can change a module's bytes.
include_guard(DIRECTORY)

enable_language(CXX)
enable_language(RC)

set(_gauge_configs DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
foreach(_config IN LISTS CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES)
  string(TOUPPER "${_config}" _config)
  list(APPEND _gauge_configs ${_config})
endforeach()
foreach(_config IN ITEMS "" LISTS _gauge_configs)
  if(_config)
    set(_config _${_config})
  endif()
  set(CMAKE_CXX_FLAGS${_config} "")
  set(CMAKE_RC_FLAGS${_config} "")
  set(CMAKE_SHARED_LINKER_FLAGS${_config} "")
endforeach()
unset(_config)
unset(_gauge_configs)

# Link with the mingw driver: GNU ld honours the .def file's LIBRARY name and
# writes ordinal base 1. Only the flags below reach it.
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
  "${GAUGEBENCH_LINKER_DRIVER} <LINK_FLAGS> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# add_gauge_module(NAME
#   SOURCES files...             C++ sources and resource scripts (and gauge_bitmaps' list)
#   EXPORTS file.def             the export list: ImportTable @1 DATA, Linkage @2 DATA
#   [INCLUDE_DIRS dirs...]       the gauge's own header folders, beside the kit's
#   [RESOURCE_DIRS dirs...]      folders the resource scripts take files from
#   [RESOURCE_FILES files...]    those files, so that a change relinks
#   [DEFINITIONS defs...]        preprocessor definitions of the C++ sources
#   [LINKER_SCRIPT file])        instead of the package's gauge-module.ld
#
# NAME.gau is written into GAUGEBENCH_OUTPUT_DIR (set by the package to the
# gauge project's build folder; this build's own folder when unset), with
# NAME.gau.sym, the unstripped image of the same link, beside it.
#
# A 32-bit Windows DLL with no run-time library and no imports: the module's
# own entry point (DllEntry), its records in writable data, and the sections
# gauge-module.ld keeps. Every C++ source starts with
# gaugebench/hidden_visibility.h.
function(add_gauge_module name)
  _gaugebench_module_arguments(${name} ${ARGN})
  cmake_path(ABSOLUTE_PATH arg_EXPORTS NORMALIZE)
  if(NOT arg_LINKER_SCRIPT)
    set(arg_LINKER_SCRIPT ${GAUGEBENCH_CMAKE_DIR}/gauge-module.ld)
  endif()
  cmake_path(ABSOLUTE_PATH arg_LINKER_SCRIPT NORMALIZE)
  set(output_dir ${GAUGEBENCH_OUTPUT_DIR})
  if(NOT output_dir)
    set(output_dir ${CMAKE_BINARY_DIR})
  endif()

  file(RELATIVE_PATH _gauge_kit_headers ${CMAKE_SOURCE_DIR} ${GAUGEBENCH_INCLUDE_DIR})
  add_library(${name} SHARED ${arg_SOURCES})
  target_include_directories(${name} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${arg_INCLUDE_DIRS};${GAUGEBENCH_INCLUDE_DIR}>"
    "$<$<COMPILE_LANGUAGE:RC>:${arg_RESOURCE_DIRS}>")
  target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  target_compile_options(${name} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-march=pentium -O2 -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-builtin
    -fno-ident -Wall -Wextra -Werror
    # Debugging information for NAME.gau.sym alone (the module is stripped of
    # it; the code is the same with or without): DWARF 4, which the bench's
    # reader and Debian's gdb read. Source paths are relative to the gauge
    # project's folder (the kit's headers too), so that two builds from two
    # places give the same bytes and lcov's genhtml finds the sources there.
    -g -gdwarf-4 -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${GAUGEBENCH_INCLUDE_DIR}=${_gauge_kit_headers}
    # Every record and routine is defined in the module itself: see the header.
    -include ${GAUGEBENCH_INCLUDE_DIR}/gaugebench/hidden_visibility.h
    # Routines on 4-byte boundaries instead of 16: the padding would push a
    # small module's code past one 512-byte file block, and entry alignment
    # buys nothing where every routine is a handful of instructions.
    -mllvm -align-all-functions=2>)

  # No start files, no libraries, our own entry point; timestamp zero and a
  # fixed image base (ld would derive one from the output path) so that two
  # builds give the same bytes. The linker script keeps only the sections the
  # loader needs (see the script). The link keeps its symbol table: see the
  # POST_BUILD step below.
  target_link_options(${name} PRIVATE
    -shared -nostdlib -nostartfiles
    -Wl,--entry,_DllEntry@12
    -Wl,--no-insert-timestamp
    -Wl,--image-base,0x69000000
    -Wl,--enable-reloc-section
    -Wl,-T,${arg_LINKER_SCRIPT}
    ${arg_EXPORTS})

  # The symbols come from the same link as the module, so their addresses
  # match: the linked image is kept as NAME.gau.sym (its symbol table holds
  # file names without folders; its DWARF sections the source lines), and
  # NAME.gau is that image stripped. The
  # stripped file is what `ld -s` writes; objcopy would stamp the current time
  # into the header, so SOURCE_DATE_EPOCH=0 keeps the stamp at zero.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.sym
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${GAUGEBENCH_OBJCOPY} --strip-all $<TARGET_FILE:${name}>
    VERBATIM)

  # A resource script is compiled again when a file it embeds changes: the
  # RESOURCE_FILES, and the bitmaps gauge_bitmaps made (listed in SOURCES).
  set(embedded ${arg_RESOURCE_FILES})
  foreach(source IN LISTS arg_SOURCES)
    if(source MATCHES "\\.bmp$")
      list(APPEND embedded ${source})
    endif()
  endforeach()
  foreach(source IN LISTS arg_SOURCES)
    if(source MATCHES "\\.rc$" AND embedded)
      set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${embedded})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    DEFINE_SYMBOL ""
    PREFIX "" SUFFIX ".gau"
    RUNTIME_OUTPUT_DIRECTORY ${output_dir}
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    LINK_DEPENDS "${arg_EXPORTS};${arg_LINKER_SCRIPT}")
endfunction()

# Scenario tests and pictures belong to the gauge project's own build
# (gauge-native.cmake); the module build has none.
function(add_gauge_test)
endfunction()
function(add_gauge_picture)
endfunction()
