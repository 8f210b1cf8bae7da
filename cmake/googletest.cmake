# GoogleTest built from Debian's googletest source package, the same way in every build
# (the cross build compiles it with mingw-w64).
set(TAMOSCN_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")

# tamoscn_test_code(<target>...): what every target of test code gets.
# - Less optimisation and only line tables for debugging (TAMOSCN_TEST_QUICK): the tests'
#   own code is compiled for checking, not for speed or for stepping through, and its
#   thousands of expanded assertions are what the builds spend most time on. GCC: -Og -g1
#   (9 s at -O2 or -Og -g for one unity batch of the engine's tests, 6 s at -Og -g1, and -O0
#   is no quicker to build but slower to run); clang, the cross build's compiler: -O0 -g1
#   (its -Og costs what -O2 does: 15 s for the same batch, 6 s at -O0). The line tables are
#   what a sanitizer's report, a crash's backtrace and a debugger's breakpoints need.
#   GoogleTest itself is compiled so too. The product's libraries keep the build type's flags.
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
option(TAMOSCN_TEST_QUICK "Compile the test code quickly: GCC -Og -g1, clang -O0 -g1" ON)
option(TAMOSCN_TEST_PCH "Precompile the headers the test files share" ON)
option(TAMOSCN_TEST_UNITY "Compile each test program's files in batches (unity builds)" ON)
set(TAMOSCN_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
function(tamoscn_test_flags)
  if(NOT TAMOSCN_TEST_QUICK)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TAMOSCN_SANITIZE)
      # The sanitizer build's test code keeps AddressSanitizer, whose redzones around the
      # tests' own buffers catch the product writing past them, but not UndefinedBehavior-
      # Sanitizer's checks of the tests' own arithmetic and pointers: a third of that build's
      # time for the test objects (10.5 s against 6.7 s for one batch). The product's
      # libraries keep both.
      target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og> -g1)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE -O0 -g1)
      if(MINGW)
        # mingw-w64's libstdc++, built by GCC, compares type_info out of line and exports that
        # comparison; clang's headers would define it inline, which code at -O0 then emits
        # beside the library's (a duplicate symbol for lld). The library's own setting:
        target_compile_definitions(${target} PRIVATE __GXX_TYPEINFO_EQUALITY_INLINE=0)
      endif()
    endif()
  endforeach()
endfunction()

function(tamoscn_test_code)
  tamoscn_test_flags(${ARGN})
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
  # No test uses GoogleMock: it is not built.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${TAMOSCN_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL)
  tamoscn_test_flags(gtest gtest_main)
  include(GoogleTest)
endif()

set(TAMOSCN_GTEST_CTEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_ctest_tests.cmake)

# tamoscn_add_gtest(<target> SOURCES <files...> [LIBS <targets...>] [EACH_CASE])
# One GoogleTest program. CTest lists its tests when it starts (under Wine in the cross build)
# and runs each test suite as one test, `Suite.*`, its cases in one process of the program:
# starting the program costs more than most of its cases (a tenth of a second of processor
# time under Wine, more under the sanitizers), and GoogleTest's output, which CTest keeps and
# prints on a failure, names every case that failed. EACH_CASE makes one CTest test per case,
# `Suite.Case`, for a program whose cases each run for seconds (the fault sweeps), so that
# they run side by side.
function(tamoscn_add_gtest target)
  cmake_parse_arguments(ARG "EACH_CASE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  tamoscn_test_code(${target})
  set(each suite)
  if(ARG_EACH_CASE)
    set(each case)
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_ctest")
  # Listed again whenever the program, this file or the script is newer than the list.
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "\
set(tamoscn_program [==[$<TARGET_FILE:${target}>]==])
set(tamoscn_tests [==[${base}_tests.cmake]==])
if(NOT EXISTS \"\${tamoscn_program}\")
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
else()
  if(NOT EXISTS \"\${tamoscn_tests}\" OR
     NOT \"\${tamoscn_tests}\" IS_NEWER_THAN \"\${tamoscn_program}\" OR
     NOT \"\${tamoscn_tests}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT \"\${tamoscn_tests}\" IS_NEWER_THAN [==[${TAMOSCN_GTEST_CTEST_SCRIPT}]==])
    include([==[${TAMOSCN_GTEST_CTEST_SCRIPT}]==])
    tamoscn_write_gtest_ctest_tests(
      PROGRAM \"\${tamoscn_program}\" EMULATOR [==[${emulator}]==]
      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] OUT \"\${tamoscn_tests}\"
      EACH ${each} TIMEOUT 300 LIST_TIMEOUT 120)
  endif()
  include(\"\${tamoscn_tests}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
