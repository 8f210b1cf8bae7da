# What both toolchains for 64-bit Windows share (cmake/clang-mingw-w64-x86_64.cmake and
# cmake/mingw-w64-x86_64.cmake): the target, mingw-w64's headers and libraries, and Wine to
# run the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMOSCN_MINGW_PREFIX x86_64-w64-mingw32)
set(TAMOSCN_MINGW_SYSROOT /usr/${TAMOSCN_MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${TAMOSCN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH ${TAMOSCN_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(TAMOSCN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(TAMOSCN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
endif()
