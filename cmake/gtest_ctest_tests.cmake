# Included at CTest's start by the file tamoscn_add_gtest writes for each GoogleTest program
# (cmake/googletest.cmake), whenever the program is newer than its list: asks the program for
# its tests and writes the CTest tests that run them.
#
#   tamoscn_write_gtest_ctest_tests(PROGRAM <file> EMULATOR <command...> WORKING_DIR <dir>
#                                   OUT <file> EACH <suite|case> TIMEOUT <s> LIST_TIMEOUT <s>)
#
# EACH suite: one CTest test per test suite, named `Suite.*` and run as
# `--gtest_filter=Suite.*`, its cases in one process. EACH case: one per case, `Suite.Case`,
# started before the short tests (COST; CTest goes by the times it measured once it has them).
# A suite's test passes when every case of it passed or was skipped; GoogleTest's output, which
# CTest keeps (and prints on a failure), names each case that failed or was skipped.

# CTest reads its files under CMake's oldest policies; this one is written for today's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
function(tamoscn_write_gtest_ctest_tests)
  cmake_parse_arguments(ARG "" "PROGRAM;WORKING_DIR;OUT;EACH;TIMEOUT;LIST_TIMEOUT" "EMULATOR" ${ARGN})
  execute_process(COMMAND ${ARG_EMULATOR} "${ARG_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIR}" TIMEOUT ${ARG_LIST_TIMEOUT}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}${errors}")
  endif()
  # Only names are kept: the comments after them (a parameter's printed value) may hold
  # anything, and what CMake reads as list syntax must not reach the list of lines.
  string(REGEX REPLACE "[][;\r]" "" listing "${listing}")
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(script "")
  set(suite "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([^ #]+)")
      set(test "${CMAKE_MATCH_1}")
      if(ARG_EACH STREQUAL "case")
        set(name "${suite}.${test}")
        string(APPEND script
               "add_test([==[${name}]==] ${ARG_EMULATOR} [==[${ARG_PROGRAM}]==]"
               " [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
               "set_tests_properties([==[${name}]==] PROPERTIES"
               " WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==] TIMEOUT ${ARG_TIMEOUT}"
               " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] COST 10)\n")
        if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
          string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
      endif()
      math(EXPR count "${count} + 1")
    elseif(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      if(ARG_EACH STREQUAL "suite")
        set(name "${suite}.*")
        string(APPEND script
               "add_test([==[${name}]==] ${ARG_EMULATOR} [==[${ARG_PROGRAM}]==]"
               " [==[--gtest_filter=${name}]==])\n"
               "set_tests_properties([==[${name}]==] PROPERTIES"
               " WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==] TIMEOUT ${ARG_TIMEOUT})\n")
      endif()
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${ARG_PROGRAM} listed no tests:\n${listing}${errors}")
  endif()
  file(WRITE "${ARG_OUT}" "${script}")
endfunction()
cmake_policy(POP)
