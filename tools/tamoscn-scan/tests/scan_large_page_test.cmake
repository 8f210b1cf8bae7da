# A 64 MiB colour page (4096 x 4096, 32 bits) adjusted through the module by tamoscn-scan:
#   cmake -DSCAN=<tool> -DCHART=<tamoscn-chart> -DWORK=<dir> -P scan_large_page_test.cmake
# The tool must end with exit 0 and the whole file saved; under host-asan a block the module
# kept past its unload is a leak report and a failing exit.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CHART}" colour page.bmp --bits 32 --size 4096x4096
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the page could not be drawn (${rc})")
endif()
execute_process(COMMAND "${SCAN}" --write-config A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6
                        --config-folder "${WORK}/appdata" --brightness 150 --contrast 300
                        page.bmp out.bmp
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tamoscn-scan ended with ${rc}:\n${out}${err}")
endif()
file(SIZE "${WORK}/out.bmp" size)
if(NOT size EQUAL 67108918)
  message(FATAL_ERROR "saved ${size} bytes, not the page's 67108918")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "64 MiB page adjusted; the module unloaded with nothing left behind")
