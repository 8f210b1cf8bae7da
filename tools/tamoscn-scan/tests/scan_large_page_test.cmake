# A page of 64 MiB decoded pixels (4096 x 4096 at 16 bits 5-5-5, which takes the platform's
# route: the decoder widens it to 32 bits, the drawing makes a second such bitmap) adjusted
# through the module by tamoscn-scan:
#   cmake -DSCAN=<tool> -DPYTHON=<python3> -DWORK=<dir> -P scan_large_page_test.cmake
# The tool must end with exit 0 and the whole 32-bit file saved; under host-asan a pixel block
# the platform stand-in kept past the module's unload is a leak report and a failing exit.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The headers and rows of an uncompressed 16-bit file, bottom-up, 3780 pixels a metre.
set(write_page [=[
import struct
width = height = 4096
row = bytes((x * 7) & 0xFF for x in range(2 * width))
pixels = row * height
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 0, len(pixels), 3780, 3780, 0, 0)
head = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
open("page.bmp", "wb").write(head + info + pixels)
]=])
execute_process(COMMAND "${PYTHON}" -c "${write_page}"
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
