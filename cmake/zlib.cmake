# zlib for the page forms that inflate and deflate (engine/png): the target tamoscn_zlib.
# - Windows with mingw-w64: libz.a by its path (Debian's libz-mingw-w64-dev). The package ships
#   the import library libz.dll.a beside it, which a plain -lz picks, and the module would then
#   need zlib1.dll; linked in, the module imports only system DLLs (tests/windows checks it).
# - MSVC: a static zlib found by CMake's FindZLIB (ZLIB_ROOT: a vcpkg x64-windows-static tree
#   or a zlib source build's install folder; see docs/building.md).
# - Host: the system's zlib (zlib1g-dev).
if(TARGET tamoscn_zlib)
  return()
endif()
add_library(tamoscn_zlib INTERFACE)
if(WIN32 AND NOT MSVC)
  find_path(TAMOSCN_ZLIB_INCLUDE zlib.h REQUIRED)
  # A name with its suffix is taken as that file, never the import library.
  find_library(TAMOSCN_ZLIB_STATIC NAMES libz.a REQUIRED)
  target_include_directories(tamoscn_zlib SYSTEM INTERFACE ${TAMOSCN_ZLIB_INCLUDE})
  target_link_libraries(tamoscn_zlib INTERFACE ${TAMOSCN_ZLIB_STATIC})
else()
  if(MSVC)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB REQUIRED)
  target_link_libraries(tamoscn_zlib INTERFACE ZLIB::ZLIB)
endif()
