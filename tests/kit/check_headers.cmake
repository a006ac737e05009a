# Compiles the kit's headers for the gauge target with nothing else on the
# include path, as a gauge's own project sees them: each header on its own
# (each includes what it needs; their static_asserts hold every record's size
# and field offsets to gaugebench/layout.h), records.cpp as written, and
# records.cpp with each wrong record, which must fail with the builder's
# named complaint. Run as cmake -DCOMPILER=clang++ -DKIT_INCLUDE=dir -P this.
set(flags --target=i686-w64-windows-gnu -std=c++20 -ffreestanding -fno-exceptions -fno-rtti
  -fsyntax-only -Wall -Wextra -Werror -I${KIT_INCLUDE})
set(records ${CMAKE_CURRENT_LIST_DIR}/records.cpp)

function(compile what)
  execute_process(COMMAND ${COMPILER} ${flags} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(GLOB headers ${KIT_INCLUDE}/gaugebench/*.h)
list(LENGTH headers count)
if(count LESS 8)
  message(FATAL_ERROR "only ${count} headers in ${KIT_INCLUDE}/gaugebench")
endif()
foreach(header IN LISTS headers)
  compile(${header} -x c++ -include ${header} /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${header} does not compile on its own:\n${output}")
  endif()
endforeach()

compile(records -include ${KIT_INCLUDE}/gaugebench/hidden_visibility.h ${records})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "records.cpp, written right, does not compile:\n${output}")
endif()

foreach(case IN ITEMS
    1:gaugeRoutineIsNull 2:gaugeHeaderWithoutElementList 3:moduleHookIsNull
    4:elementWithoutBitmap 5:elementWithoutGaugeHeader 6:elementNotInTheChain
    7:elementTwiceInTheChain 8:mouseAreaWithoutArea 9:mouseAreaOutsideItsParent
    10:gaugeHeaderWithoutName 11:linkageWithoutGaugeHeader)
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 number)
  list(GET case 1 complaint)
  compile(wrong -DWRONG=${number} ${records})
  if(status EQUAL 0)
    message(FATAL_ERROR "records.cpp with wrong record ${number} compiles: ${complaint} was not raised")
  endif()
  if(NOT output MATCHES "wrong::${complaint}")
    message(FATAL_ERROR "records.cpp with wrong record ${number} fails without naming ${complaint}:\n${output}")
  endif()
endforeach()
message(STATUS "${count} headers compile on their own; records.cpp compiles, and its 11 wrong records are refused by name")
