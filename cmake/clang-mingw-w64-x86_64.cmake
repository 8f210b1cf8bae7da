# Cross build for 64-bit Windows with Debian's clang and lld against mingw-w64's headers and
# libraries; tests run under Wine. The windows preset builds with this file: lld writes the
# module's symbols as a PDB beside it (TAMOSCN_ImageFilter.pdb), which Windows' debuggers read.
# cmake/mingw-w64-x86_64.cmake is the same build with mingw-w64's gcc and binutils.
include(${CMAKE_CURRENT_LIST_DIR}/windows-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TAMOSCN_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TAMOSCN_MINGW_PREFIX})
# The checks that read the module's tables parse GNU objdump's report (tests/windows), the
# one tool for both compilers' modules.
find_program(CMAKE_OBJDUMP ${TAMOSCN_MINGW_PREFIX}-objdump REQUIRED)
# lld's partner strips the module (server/CMakeLists.txt).
find_program(CMAKE_OBJCOPY llvm-objcopy REQUIRED)

# mingw-w64's libstdc++ of the posix-threads flavour (GoogleTest needs std::mutex, which the
# win32 flavour lacks) lives in gcc's folder, where clang does not look by itself; the sysroot
# keeps the host's /usr/include out of the search.
set(TAMOSCN_MINGW_GCC_DIR /usr/lib/gcc/${TAMOSCN_MINGW_PREFIX}/12-posix)
set(TAMOSCN_MINGW_CXX_INCLUDE ${TAMOSCN_MINGW_GCC_DIR}/include/c++)
set(CMAKE_C_FLAGS_INIT "--sysroot=${TAMOSCN_MINGW_SYSROOT}")
set(CMAKE_CXX_FLAGS_INIT "--sysroot=${TAMOSCN_MINGW_SYSROOT}"
    " -isystem ${TAMOSCN_MINGW_CXX_INCLUDE}"
    " -isystem ${TAMOSCN_MINGW_CXX_INCLUDE}/${TAMOSCN_MINGW_PREFIX}"
    " -isystem ${TAMOSCN_MINGW_CXX_INCLUDE}/backward")
string(REPLACE ";" "" CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
# lld, with libstdc++ and libgcc from that folder, and the threads run time that gcc's driver
# adds by itself (lld resolves archives in any order); all linked in (-static, CMakeLists.txt).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${TAMOSCN_MINGW_GCC_DIR} -lpthread")
endforeach()
# lld does not know the --push-state with which CMake wraps $<LINK_LIBRARY:WHOLE_ARCHIVE>.
set(_CMAKE_LINKER_PUSHPOP_STATE_SUPPORTED OFF)
