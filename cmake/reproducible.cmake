# Build flags that make the shipped module depend on the sources alone: two clean builds of
# one commit, in any two folders, give the same bytes (checked by scripts/package --reproducible).
#
# - No build paths: source and build folders are mapped to relative names in debug
#   information, __FILE__ and the like (the build folder first, as it may lie inside the
#   source folder and the more specific mapping must win). A debugger finds the sources by
#   being pointed at the source folder (gdb: "directory", or "set substitute-path").
# - No time of the build: the PE header's timestamp is the commit's time (with lld given at
#   link time, server/CMakeLists.txt; with gcc's binutils set when the module is stripped).
# - With lld, the module names its PDB without a folder, the PDB's relative source paths are
#   completed with a fixed folder (TAMOSCN_PDB_SOURCE_ROOT) rather than the working folder,
#   and the PDB's signature is a hash of the module, not of the PDB (cmake/finish_module.py).
if(MSVC)
  # No timestamps from cl and link; the module names its PDB without the build folder.
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:/Brepro>)
  add_link_options(/Brepro /PDBALTPATH:%_PDB%)
  # Release builds keep their symbols too, in a PDB beside each binary; /DEBUG would turn
  # off the removal of unreferenced code, so that is asked for again.
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release>>:/Zi>)
  add_link_options($<$<CONFIG:Release>:/DEBUG> $<$<CONFIG:Release>:/OPT:REF> $<$<CONFIG:Release>:/OPT:ICF>)
elseif(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14 records its whole command line in the PDB: so that the PDB is the same from any
  # build folder, no argument names it. The compilation folder is given rather than taken
  # from the working folder, and the module's sources are all in the source folder (the build
  # folder's generated header goes only into the version resource and the tests).
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-compilation-dir=.>")
elseif(WIN32)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
