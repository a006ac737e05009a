# gauge_bitmaps(VAR BITMAP id picture [WINDOW picture] [BITMAP ...]...)
#
# A gauge's bitmap resources from its pictures (PNG files): each becomes an
# 8-bit bitmap with pure black transparent, made at build time by
# gaugebench-bitmap (see its --help: a transparent pixel becomes pure black,
# an opaque black one RGB 1, 1, 1 so that it still shows). A moving image's
# window picture, given as WINDOW after its strip, is stored under the
# strip's id + 3, where the host loads it. VAR is set to the resource script
# that embeds them, under U.S. English, and the bitmaps; give ${VAR} among
# add_gauge_module's SOURCES.
include_guard(DIRECTORY)

function(gauge_bitmaps var)
  set(${var} "" PARENT_SCOPE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/gauge-bitmaps)
  set(entries)  # id;picture pairs
  set(args ${ARGN})
  list(LENGTH args count)
  set(i 0)
  while(i LESS count)
    list(GET args ${i} keyword)
    if(NOT keyword STREQUAL "BITMAP")
      message(FATAL_ERROR "gauge_bitmaps: expected BITMAP id picture [WINDOW picture], found '${keyword}'")
    endif()
    math(EXPR at "${i} + 2")
    if(at GREATER_EQUAL count)
      message(FATAL_ERROR "gauge_bitmaps: BITMAP needs an id and a picture")
    endif()
    math(EXPR at "${i} + 1")
    list(GET args ${at} id)
    math(EXPR at "${i} + 2")
    list(GET args ${at} picture)
    if(NOT id MATCHES "^(0x[0-9a-fA-F]+|[0-9]+)$")
      message(FATAL_ERROR "gauge_bitmaps: '${id}' is not a resource id (a number, decimal or 0x hex)")
    endif()
    math(EXPR id "${id}")
    if(id LESS 1 OR id GREATER 65535)
      message(FATAL_ERROR "gauge_bitmaps: resource id ${id} is outside 1 to 65535")
    endif()
    list(APPEND entries "${id}" "${picture}")
    math(EXPR i "${i} + 3")
    if(i LESS count)
      list(GET args ${i} keyword)
      if(keyword STREQUAL "WINDOW")
        math(EXPR at "${i} + 1")
        if(at GREATER_EQUAL count)
          message(FATAL_ERROR "gauge_bitmaps: WINDOW after bitmap ${id} needs a picture")
        endif()
        list(GET args ${at} window)
        math(EXPR window_id "${id} + 3")
        list(APPEND entries "${window_id}" "${window}")
        math(EXPR i "${i} + 2")
      endif()
    endif()
  endwhile()
  if(NOT entries)
    message(FATAL_ERROR "gauge_bitmaps: no BITMAP given")
  endif()

  # Both configures check the arguments, so that a mistake shows in the gauge
  # project's own; only the module build, which compiles the resource script,
  # makes the bitmaps. One line per bitmap, in id order; an id given twice (a
  # window's id + 3 included) is refused.
  set(ids)
  set(bitmaps)
  set(lines)
  list(LENGTH entries count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET entries ${i} id)
    math(EXPR at "${i} + 1")
    list(GET entries ${at} picture)
    if(id IN_LIST ids)
      message(FATAL_ERROR "gauge_bitmaps: resource id ${id} is given twice (a window takes its bitmap's id + 3)")
    endif()
    list(APPEND ids ${id})
    cmake_path(ABSOLUTE_PATH picture NORMALIZE)
    if(NOT EXISTS ${picture})
      message(FATAL_ERROR "gauge_bitmaps: bitmap ${id}: ${picture} does not exist")
    endif()
    if(NOT GAUGEBENCH_MODULE_BUILD)
      continue()
    endif()
    set(bitmap ${folder}/${id}.bmp)
    add_custom_command(OUTPUT ${bitmap}
      COMMAND ${GAUGEBENCH_BITMAP_PROGRAM} ${picture} ${bitmap}
      DEPENDS ${picture} ${GAUGEBENCH_BITMAP_PROGRAM}
      COMMENT "Making bitmap ${id} from ${picture}"
      VERBATIM)
    list(APPEND bitmaps ${bitmap})
    string(LENGTH "00000${id}" length)
    math(EXPR start "${length} - 5")
    string(SUBSTRING "00000${id}" ${start} 5 key)
    list(APPEND lines "${key}${id} BITMAP \"${bitmap}\"")
  endforeach()
  if(NOT GAUGEBENCH_MODULE_BUILD)
    return()
  endif()
  list(SORT lines)
  list(TRANSFORM lines REPLACE "^[0-9][0-9][0-9][0-9][0-9]" "")
  list(JOIN lines "\n" lines)
  set(script ${folder}/bitmaps.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT
    "// Written by gauge_bitmaps(): the gauge's bitmaps, under U.S. English.\nLANGUAGE 0x09, 0x01\n\n${lines}\n"
    @ONLY)
  set(${var} ${script} ${bitmaps} PARENT_SCOPE)
endfunction()
