# Cross build for 64-bit Windows with Debian's mingw-w64; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMOSCN_MINGW_PREFIX x86_64-w64-mingw32)
# The posix-threads flavour: GoogleTest needs std::mutex, which the win32 flavour lacks.
# Everything is linked statically, so no mingw run-time DLL is needed at run time.
set(CMAKE_C_COMPILER ${TAMOSCN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMOSCN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMOSCN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMOSCN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(TAMOSCN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(TAMOSCN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
endif()
