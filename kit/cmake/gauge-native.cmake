# The gauge project's own build, on the build machine: it needs no compiler.
# add_gauge_module records each module, and at the end of the directory one
# external project configures the same directory again with the gauge
# toolchain (gauge-toolchain.cmake), where add_gauge_module builds them
# (gauge-cross.cmake). Nothing of this build's type or flags reaches it, so a
# module's bytes depend on its sources alone. add_gauge_test registers
# `gaugebench test` over a module's scenarios with ctest.
include_guard(DIRECTORY)

include(ExternalProject)
# At the directory's own scope: in a function, enable_testing() is lost.
enable_testing()

# add_gauge_module(NAME ...): the module build's arguments (gauge-cross.cmake).
# NAME.gau and NAME.gau.sym land in this directory's build folder.
function(add_gauge_module name)
  _gaugebench_module_arguments(${name} ${ARGN})
  get_property(modules DIRECTORY PROPERTY GAUGEBENCH_MODULES)
  if(NOT modules)
    cmake_language(DEFER CALL _gaugebench_build_modules)
  endif()
  if(name IN_LIST modules)
    message(FATAL_ERROR "add_gauge_module(${name}): a module of that name is already built here")
  endif()
  set_property(DIRECTORY APPEND PROPERTY GAUGEBENCH_MODULES ${name})
  set_property(GLOBAL PROPERTY GAUGEBENCH_MODULE_FILE_${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gau)
endfunction()

# The module build of this directory: one external project for all its
# modules. Its target, NAME_modules after the directory's project, is part
# of `all`; it runs on every build and its own build decides what is stale.
function(_gaugebench_build_modules)
  get_property(modules DIRECTORY PROPERTY GAUGEBENCH_MODULES)
  set(byproducts)
  foreach(module IN LISTS modules)
    list(APPEND byproducts ${CMAKE_CURRENT_BINARY_DIR}/${module}.gau ${CMAKE_CURRENT_BINARY_DIR}/${module}.gau.sym)
  endforeach()
  ExternalProject_Add(${PROJECT_NAME}_modules
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/gauge-modules
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${GAUGEBENCH_CMAKE_DIR}/gauge-toolchain.cmake
      -Dgaugebench_DIR=${gaugebench_DIR}
      -DGAUGEBENCH_OUTPUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${byproducts})
endfunction()

# The module file add_gauge_module(NAME) writes, for a function that uses it.
function(_gaugebench_module_file caller owner name out)
  get_property(module GLOBAL PROPERTY GAUGEBENCH_MODULE_FILE_${name})
  if(NOT module)
    message(FATAL_ERROR "${caller}(${owner}): no add_gauge_module(${name}) before it")
  endif()
  set(${out} ${module} PARENT_SCOPE)
endfunction()

# `--host-model FILE` for each of the files given, made absolute.
function(_gaugebench_host_model_args out)
  set(args)
  foreach(model IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH model NORMALIZE)
    list(APPEND args --host-model ${model})
  endforeach()
  set(${out} ${args} PARENT_SCOPE)
endfunction()

# add_gauge_picture(NAME [MODULE module] [SCALE n] [HOST_MODEL files...])
# Renders the module (default: the one named NAME) as the host first draws
# it into the build folder as NAME.png, on every build that changes the module.
function(add_gauge_picture name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE;SCALE" "HOST_MODEL")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_gauge_picture(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_MODULE)
    set(arg_MODULE ${name})
  endif()
  if(NOT arg_SCALE)
    set(arg_SCALE 1)
  endif()
  _gaugebench_module_file(add_gauge_picture ${name} ${arg_MODULE} module)
  _gaugebench_host_model_args(models ${arg_HOST_MODEL})
  set(picture ${CMAKE_CURRENT_BINARY_DIR}/${name}.png)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${GAUGEBENCH_PROGRAM} render ${module} --scale ${arg_SCALE} ${models} -o ${picture}
    DEPENDS ${module} ${arg_HOST_MODEL}
    COMMENT "Rendering ${name}.png"
    VERBATIM)
  add_custom_target(${name}_picture ALL DEPENDS ${picture})
  add_dependencies(${name}_picture ${PROJECT_NAME}_modules)
endfunction()

# add_gauge_test(NAME SCENARIOS files-or-folders... [MODULE module]
#                [HOST_MODEL files...] [ARGS options...])
# A ctest test NAME that runs `gaugebench test` on the module (default: the
# one named NAME) over the scenarios, their golden frames beside them, with
# the host models given. It writes into the build folder: the frames the
# scenarios write (NAME-frames/), the JUnit report (NAME.junit.xml) and the
# HTML report (NAME-report/index.html). ARGS are more options of `gaugebench test`.
function(add_gauge_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE" "SCENARIOS;HOST_MODEL;ARGS")
  if(NOT arg_SCENARIOS)
    message(FATAL_ERROR "add_gauge_test(${name}): SCENARIOS names no scenario or folder")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_gauge_test(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_MODULE)
    set(arg_MODULE ${name})
  endif()
  _gaugebench_module_file(add_gauge_test ${name} ${arg_MODULE} module)
  _gaugebench_host_model_args(models ${arg_HOST_MODEL})
  set(scenarios)
  foreach(scenario IN LISTS arg_SCENARIOS)
    cmake_path(ABSOLUTE_PATH scenario NORMALIZE)
    if(NOT EXISTS ${scenario})
      message(FATAL_ERROR "add_gauge_test(${name}): ${scenario} does not exist")
    endif()
    list(APPEND scenarios ${scenario})
  endforeach()
  set(results ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_test(NAME ${name}
    COMMAND ${GAUGEBENCH_PROGRAM} test ${module} ${scenarios}
            -o ${results}-frames --junit ${results}.junit.xml --report ${results}-report ${models} ${arg_ARGS})
endfunction()
