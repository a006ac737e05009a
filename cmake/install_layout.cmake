# The installed tree: programs in bin/, the module, the example scenarios in
# share/quandel/. The programs learn the path from one to the other as
# relative text (quandel_install_layout.h), never an absolute path of the
# build or the install prefix.
set(QUANDEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quandel)
set(data_dir ${CMAKE_INSTALL_FULL_DATADIR}/quandel)
cmake_path(RELATIVE_PATH data_dir BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
           OUTPUT_VARIABLE QUANDEL_DATA_DIR_FROM_PROGRAMS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_layout.h.in
               ${CMAKE_BINARY_DIR}/generated/quandel_install_layout.h @ONLY)
