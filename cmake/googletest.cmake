# GoogleTest built from Debian's googletest source package, the same way in every build
# (the cross build compiles it with mingw-w64).
set(TAMOSCN_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")

if(TAMOSCN_BUILD_TESTS)
  if(NOT EXISTS "${TAMOSCN_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${TAMOSCN_GTEST_SOURCE}; "
                        "run scripts/bootstrap (Debian package: googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${TAMOSCN_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL)
  include(GoogleTest)
endif()

# tamoscn_add_gtest(<target> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest program, its tests listed through CTest (under Wine in the cross build).
function(tamoscn_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()
