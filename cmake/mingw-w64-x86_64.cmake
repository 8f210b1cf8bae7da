# Cross build for 64-bit Windows with Debian's mingw-w64 gcc and binutils; tests run under
# Wine. The windows preset builds with clang and lld instead (cmake/clang-mingw-w64-x86_64.cmake);
# this one stays for comparing the two compilers: the module's symbols go to a DWARF file
# beside it (TAMOSCN_ImageFilter.dll.debug), which gdb reads and Windows' debuggers do not.
include(${CMAKE_CURRENT_LIST_DIR}/windows-target.cmake)

# The posix-threads flavour: GoogleTest needs std::mutex, which the win32 flavour lacks.
# Everything is linked statically, so no mingw run-time DLL is needed at run time.
set(CMAKE_C_COMPILER ${TAMOSCN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMOSCN_MINGW_PREFIX}-g++-posix)
