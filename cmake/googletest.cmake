# GoogleTest built from Debian's googletest source package, the same way in every build
# (the cross build compiles it with mingw-w64).
set(TAMOSCN_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")

# tamoscn_test_code(<target>...): what every target of test code gets.
# - -Og instead of the build type's -O2 (TAMOSCN_TEST_OG): the tests' own code is compiled
#   for checking, not for speed, and at -O2 its thousands of expanded assertions take twice
#   as long to compile. GoogleTest itself is compiled so too. The product's libraries keep
#   the build type's flags.
# - The headers nearly every test file includes (GoogleTest, the platform's declarations, a
#   few standard ones) parsed once instead of in every file (TAMOSCN_TEST_PCH). Test targets
#   all have the same flags, so one precompiled header serves every test program and one
#   every test library (the two differ in -fPIE and -fPIC): the first target of each kind
#   makes it, the others reuse it.
# - Unity builds (TAMOSCN_TEST_UNITY): the test files of a program compiled a few at a time as
#   one translation unit, so that GoogleTest's templates and the shared headers are expanded
#   once per batch instead of once per file. The batches stay small so that changing one test
#   file recompiles only a few others. File-local names must therefore be unique within a
#   program's folder (the compiler says where they are not).
option(TAMOSCN_TEST_OG "Compile the test code with -Og (GCC and Clang, optimised builds)" ON)
option(TAMOSCN_TEST_PCH "Precompile the headers the test files share" ON)
option(TAMOSCN_TEST_UNITY "Compile each test program's files in batches (unity builds)" ON)
set(TAMOSCN_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
function(tamoscn_test_og)
  if(TAMOSCN_TEST_OG AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
    endforeach()
  endif()
endfunction()

function(tamoscn_test_code)
  tamoscn_test_og(${ARGN})
  if(TAMOSCN_TEST_UNITY)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE
                                                              ${TAMOSCN_TEST_UNITY_BATCH})
    # GCC takes a batched file for a header and warns of every fixture in an anonymous
    # namespace, which is where a test file keeps its own.
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endforeach()
  endif()
  if(NOT TAMOSCN_TEST_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    get_property(owner GLOBAL PROPERTY TAMOSCN_TEST_PCH_${type})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <cstdint> <cstring> <ostream>
                                <string> <vector> "${PROJECT_SOURCE_DIR}/platform/com_api.h")
      set_property(GLOBAL PROPERTY TAMOSCN_TEST_PCH_${type} ${target})
    endif()
  endforeach()
endfunction()

if(TAMOSCN_BUILD_TESTS)
  if(NOT EXISTS "${TAMOSCN_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${TAMOSCN_GTEST_SOURCE}; "
                        "run scripts/bootstrap (Debian package: googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${TAMOSCN_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL)
  tamoscn_test_og(gtest gtest_main gmock gmock_main)
  include(GoogleTest)
endif()

# tamoscn_add_gtest(<target> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest program, its tests listed through CTest (under Wine in the cross build).
function(tamoscn_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  tamoscn_test_code(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()
