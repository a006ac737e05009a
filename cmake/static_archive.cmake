# static_archive_of(PREFIX LIBRARY) makes the imported target static::LIBRARY
# from what pkg_check_modules(PREFIX ...) found: the archive lib<LIBRARY>.a,
# then what its pkg-config file lists for static linking, each as its archive
# from the same folder too, except the C library's own parts (libm, libpthread,
# libdl), which stay shared. Debian's archives are position-independent, so a
# program that links them stays PIE.
function(static_archive_of prefix library)
  set(archives "")
  foreach(name ${library} ${${prefix}_STATIC_LIBRARIES})
    if(name IN_LIST archives)
      continue()
    endif()
    if(name MATCHES "^(m|pthread|dl|rt)$")
      list(APPEND libraries ${name})
    else()
      find_library(${prefix}_${name}_ARCHIVE NAMES lib${name}.a HINTS ${${prefix}_LIBDIR} REQUIRED)
      list(APPEND archives ${name})
      list(APPEND libraries ${${prefix}_${name}_ARCHIVE})
    endif()
  endforeach()
  list(POP_FRONT libraries first)
  add_library(static::${library} STATIC IMPORTED GLOBAL)
  set_target_properties(static::${library} PROPERTIES
    IMPORTED_LOCATION ${first}
    INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()
