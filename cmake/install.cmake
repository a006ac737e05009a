# cmake --install BUILD --prefix PREFIX:
#   bin/                        gaugebench, gaugebench-view, gaugebench_stats,
#                               gaugebench-bitmap (kit/CMakeLists.txt)
#   include/gaugebench/         the kit's headers for gauges (kit/CMakeLists.txt)
#   share/cmake/gaugebench/     the kit's CMake package, found by find_package(gaugebench)
#   share/quandel/              quandel.gau and examples/ (the scenarios)
#   share/doc/gaugebench/       README.md, and in docs/ the command reference, the pictures
#                               and the documents it links (every docs/*.md)
#   share/man/man1/             gaugebench.1.gz, gaugebench_stats.1.gz, gaugebench-bitmap.1.gz
# The programs find each other and the module from their own folder
# (bench/support/program_location.h), so the tree works wherever it lands.
# Every file is copied whole and stamped with its source's time only once
# written, so a run that stopped halfway is completed by the next one.

# The man pages are made from the programs' own --help and --version by
# help2man at build time, so they cannot drift from the programs. The
# .h2m files add only the NAME line's neighbours: SEE ALSO and the like.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(QUANDEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)

# quandel_man_page(PROGRAM HELP_OPTION NAME_LINE): PROGRAM.1.gz in QUANDEL_MAN_DIR.
function(quandel_man_page program help_option name_line)
  set(include_file ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
  set(page ${QUANDEL_MAN_DIR}/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUANDEL_MAN_DIR}
    COMMAND ${HELP2MAN} --no-info --section=1 --help-option=${help_option}
            --name=${name_line} --include=${include_file} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${program} ${include_file}
    COMMENT "Writing the man page ${program}.1 from ${program} ${help_option}"
    VERBATIM)
  set(QUANDEL_MAN_PAGES ${QUANDEL_MAN_PAGES} ${page}.gz PARENT_SCOPE)
endfunction()

quandel_man_page(gaugebench --help-all
  "run a panel gauge module in an emulated i386 machine and show what it does")
quandel_man_page(gaugebench_stats --help
  "print the instruction counts, size and speed figures of a gauge module and of gaugebench")
quandel_man_page(gaugebench-bitmap --help
  "make a gauge module's 8-bit bitmap resource from a PNG picture")
add_custom_target(man_pages ALL DEPENDS ${QUANDEL_MAN_PAGES})

install(TARGETS gaugebench gaugebench-view gaugebench_stats RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUANDEL_GAU} DESTINATION ${QUANDEL_INSTALL_DATADIR})
# The scenarios with their golden frames, as examples for panel builders.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/scenarios/ DESTINATION ${QUANDEL_INSTALL_DATADIR}/examples)
# The built-in host model, for people to read and to start their own from.
install(FILES ${CMAKE_SOURCE_DIR}/models/speed-brake.toml DESTINATION ${QUANDEL_INSTALL_DATADIR}/host-models)
set(QUANDEL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/gaugebench)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QUANDEL_INSTALL_DOCDIR})
file(GLOB QUANDEL_README_DOCS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/docs/*.png ${CMAKE_SOURCE_DIR}/docs/*.webp ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${QUANDEL_README_DOCS} DESTINATION ${QUANDEL_INSTALL_DOCDIR}/docs)
install(FILES ${QUANDEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
