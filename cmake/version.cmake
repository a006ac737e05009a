# Writes quandel_version.h for a build from QUANDEL_VERSION (MAJOR.MINOR.PATCH)
# into ${CMAKE_BINARY_DIR}/generated. The top-level build and the module's own
# build both call it, so the bench's --version and the module's version block
# come from the same variable.
function(quandel_write_version_header)
  if(NOT QUANDEL_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "QUANDEL_VERSION must be MAJOR.MINOR.PATCH, got \"${QUANDEL_VERSION}\"")
  endif()
  set(QUANDEL_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(QUANDEL_VERSION_MINOR ${CMAKE_MATCH_2})
  set(QUANDEL_VERSION_PATCH ${CMAKE_MATCH_3})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/quandel_version.h.in
                 ${CMAKE_BINARY_DIR}/generated/quandel_version.h @ONLY)
endfunction()
