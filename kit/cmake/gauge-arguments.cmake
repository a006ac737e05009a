# add_gauge_module's keywords, read the same way by the gauge project's own
# build (gauge-native.cmake) and by its module build (gauge-cross.cmake).
include_guard(GLOBAL)

# Sets arg_EXPORTS, arg_LINKER_SCRIPT, arg_SOURCES, arg_INCLUDE_DIRS,
# arg_RESOURCE_DIRS, arg_RESOURCE_FILES and arg_DEFINITIONS in the calling
# function; stops at a missing SOURCES or EXPORTS and at an unknown keyword.
macro(_gaugebench_module_arguments name)
  cmake_parse_arguments(arg "" "EXPORTS;LINKER_SCRIPT"
    "SOURCES;INCLUDE_DIRS;RESOURCE_DIRS;RESOURCE_FILES;DEFINITIONS" ${ARGN})
  if(NOT arg_SOURCES OR NOT arg_EXPORTS)
    message(FATAL_ERROR "add_gauge_module(${name}): SOURCES and EXPORTS are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_gauge_module(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
endmacro()
