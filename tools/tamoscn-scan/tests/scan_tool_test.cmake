# The tool end to end: cmake -DSCAN=<tool> -DMODULE=<module> -DWORK=<dir> -DWINDOWS=<0|1>
#   [-DEMULATOR=<wine runner>] -P scan_tool_test.cmake
# [-DTIFFINFO=<libtiff's tiffinfo>] reads the multi-page TIFF output back.
# The module is copied into package folders whose paths name the variants. On the host the
# configuration lives in a folder of the test's own (--config-folder); under Wine the module
# reads the prefix's C:\ProgramData, so the files written there are removed at the end.
cmake_minimum_required(VERSION 3.25)
get_filename_component(DATA "${CMAKE_CURRENT_LIST_DIR}/testdata" ABSOLUTE)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pkg/TamoScn_USB" "${WORK}/pkg/TamoScn_NET" "${WORK}/pkg/plain")
get_filename_component(MODULE_NAME "${MODULE}" NAME)
foreach(dir TamoScn_USB TamoScn_NET plain)
  file(COPY "${MODULE}" DESTINATION "${WORK}/pkg/${dir}")
endforeach()
file(COPY "${DATA}/grey6x4.bmp" "${DATA}/colour5x3.bmp" "${DATA}/depth7-8x4.bmp"
     "${DATA}/grey6x-2147483648.bmp" "${DATA}/looks.png"
     "${DATA}/looks.tif" "${DATA}/three-pages.tif" DESTINATION "${WORK}")
file(WRITE "${WORK}/not-a-bitmap.bmp" "this is text, not a bitmap file\n")

set(ID "A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6")
set(OTHER "00000001-0000-0000-0000-000000000000")
if(WINDOWS)
  set(CONFIG_ARGS "")
  # The prefix the runner starts the tool in (the tree's own, unless WINEPREFIX is set).
  execute_process(COMMAND ${EMULATOR} --prefix OUTPUT_VARIABLE prefix
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(rc OR prefix STREQUAL "")
    message(FATAL_ERROR "the Wine runner ${EMULATOR} names no prefix (${rc})")
  endif()
  set(CONFIG_ROOT "${prefix}/drive_c/ProgramData/Tamo")
else()
  set(CONFIG_ARGS --config-folder "${WORK}/appdata")
  set(CONFIG_ROOT "${WORK}/appdata/Tamo")
endif()
file(REMOVE "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini"
     "${CONFIG_ROOT}/TamoScn_NET/TAMOSCN_ConfigMain.ini")

set(failures 0)
# scan(NAME EXPECTED_RC EXPECTED_TEXT args...): runs the tool in WORK, checks its exit status
# and that EXPECTED_TEXT (a regular expression; "" for none) appears in its output.
function(scan name rc text)
  execute_process(COMMAND ${EMULATOR} "${SCAN}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(NOT got STREQUAL "${rc}")
    message(SEND_ERROR "${name}: exit ${got}, expected ${rc}\n${all}")
    math(EXPR failures "${failures} + 1")
  elseif(text AND NOT all MATCHES "${text}")
    message(SEND_ERROR "${name}: output lacks '${text}'\n${all}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "ok: ${name}")
  endif()
  set(failures ${failures} PARENT_SCOPE)
  set(last_output "${all}" PARENT_SCOPE)
endfunction()

function(expect_same name a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${a}" "${WORK}/${b}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(SEND_ERROR "${name}: ${a} and ${b} differ")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

set(USB --module pkg/TamoScn_USB/${MODULE_NAME} ${CONFIG_ARGS})
set(NET --module pkg/TamoScn_NET/${MODULE_NAME} ${CONFIG_ARGS})

scan("help" 0 "Usage: tamoscn-scan" --help)
scan("help names the registered forms' formats" 0 "--format raw\\|bmp\\|jpeg\\|png\\|tiff\\|exif" --help)
scan("a format of no registered form" 2 "--format takes raw, bmp, jpeg, png, tiff or exif" --format gif
     grey6x4.bmp out.bmp)
scan("bad usage" 2 "unknown option" --frobnicate grey6x4.bmp out.bmp)
scan("bad number" 2 "takes a number" --brightness lots grey6x4.bmp out.bmp)
scan("missing module" 1 "module not found" --module pkg/none/${MODULE_NAME} grey6x4.bmp out.bmp)
scan("missing input" 1 "cannot read input" ${USB} missing.bmp out.bmp)
scan("malformed input" 1 "not a bitmap file" ${USB} not-a-bitmap.bmp out.bmp)
scan("no configuration" 1 "no class id configured" ${USB} grey6x4.bmp out.bmp)
scan("no configuration, id given" 1 "E_FAIL" ${USB} --clsid ${ID} grey6x4.bmp out.bmp)
scan("bad class id option" 2 "--write-config needs" ${USB} --write-config nonsense grey6x4.bmp out.bmp)
scan("bad --clsid" 2 "--clsid needs" ${USB} --clsid {nonsense} grey6x4.bmp out.bmp)
scan("unknown short option" 2 "unknown option -b" -b 100 grey6x4.bmp out.bmp)

scan("USB variant, adjusted grey" 0 "USB variant.*end-of-stream.*saved"
     ${USB} --write-config ${ID} --brightness 300 --contrast 200 --chunk-size 100
     grey6x4.bmp grey-adjusted.bmp)
if(NOT EXISTS "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini")
  message(SEND_ERROR "--write-config wrote no USB configuration file")
  math(EXPR failures "${failures} + 1")
endif()
file(GLOB leftovers "${WORK}/grey-adjusted.bmp.tmp*")
if(NOT EXISTS "${WORK}/grey-adjusted.bmp" OR leftovers)
  message(SEND_ERROR "the adjusted image was not saved whole")
  math(EXPR failures "${failures} + 1")
endif()
# The application's stream on the output file (the default) or in memory: the same bytes.
scan("memory application stream" 0 "saved" ${USB} --app-stream memory --brightness 300
     --contrast 200 --chunk-size 100 grey6x4.bmp grey-adjusted-memory.bmp)
expect_same("memory application stream" grey-adjusted.bmp grey-adjusted-memory.bmp)
scan("colour, file stream" 0 "saved" ${USB} --brightness 300 --contrast 200 colour5x3.bmp
     colour-file.bmp)
scan("colour, memory stream" 0 "saved" ${USB} --app-stream memory --brightness 300
     --contrast 200 colour5x3.bmp colour-memory.bmp)
expect_same("colour, memory stream" colour-file.bmp colour-memory.bmp)
scan("bad application stream" 2 "--app-stream takes" --app-stream disk grey6x4.bmp out.bmp)
scan("a class id that does not match" 1 "CLASS_E_CLASSNOTAVAILABLE" ${USB} --clsid ${OTHER}
     grey6x4.bmp out.bmp)
scan("network module reads the network file" 1 "network variant.*no class id configured"
     ${NET} grey6x4.bmp out.bmp)
scan("no marker: network" 1 "network variant"
     --module pkg/plain/${MODULE_NAME} ${CONFIG_ARGS} grey6x4.bmp out.bmp)

# A hand-edited file with braces around the id: the service asks for the id the text names,
# the module's own reading differs and refuses it. The tool says so instead of asking the
# module for the module's reading.
file(READ "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini" written_config)
file(WRITE "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini"
     "[General]\r\nCLSIDImageFilter={${ID}}\r\n")
scan("a braced class id in the file" 1
     "the module reads CLSIDImageFilter as [0-9A-F-]+; the service will ask for ${ID} and be refused"
     ${USB} grey6x4.bmp braced.bmp)
file(WRITE "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini" "${written_config}")
if(EXISTS "${WORK}/braced.bmp")
  message(SEND_ERROR "a braced class id in the file: an output was written")
  math(EXPR failures "${failures} + 1")
endif()

scan("neutral settings pass through" 0 "saved" ${USB} colour5x3.bmp colour-same.bmp)
expect_same("neutral settings pass through" colour5x3.bmp colour-same.bmp)
scan("raw format is not filtered" 0 "saved" ${USB} --format raw --brightness 500 grey6x4.bmp raw.bmp)
expect_same("raw format is not filtered" grey6x4.bmp raw.bmp)
# A PNG file is the PNG form's to judge: this one breaks off after its header's length, so the
# application receives it as written.
scan("a broken PNG as a PNG item" 0 "saved" ${USB} --format png
     --brightness 300 looks.png looks-out.png)
expect_same("a broken PNG as a PNG item" looks.png looks-out.png)
# A TIFF file is the TIFF form's: this one is a header and an empty directory, so the
# application receives it as written.
scan("a broken TIFF as a TIFF item" 0 "saved" ${USB} --format tiff --brightness 300 looks.tif
     looks-out.tif)
expect_same("a broken TIFF as a TIFF item" looks.tif looks-out.tif)
# A feeder batch as one TIFF file: a grey, an RGB and a 1-bit page (LZW, saved by Pillow). The
# output holds the same three pages, in order, with their sizes and kinds; the grey and RGB
# pages adjusted, so the file is not the source's.
scan("a three-page TIFF as a TIFF item" 0 "saved" ${USB} --format tiff --brightness 150
     --contrast 300 three-pages.tif three-pages-out.tif)
if(TIFFINFO)
  foreach(file three-pages.tif three-pages-out.tif)
    execute_process(COMMAND "${TIFFINFO}" "${WORK}/${file}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE info ERROR_VARIABLE info_err)
    string(REGEX MATCHALL "Image Width: [0-9]+ Image Length: [0-9]+" sizes "${info}")
    string(REGEX MATCHALL "Photometric Interpretation: [^\n]+" kinds "${info}")
    string(REGEX MATCHALL "Bits/Sample: [0-9]+" bits "${info}")
    if(rc)
      message(SEND_ERROR "a three-page TIFF as a TIFF item: tiffinfo ${file}: exit ${rc}\n"
                         "${info_err}")
      math(EXPR failures "${failures} + 1")
    endif()
    set(pages_${file} "${sizes}")
    set(described_${file} "${sizes};${kinds};${bits}")
  endforeach()
  list(LENGTH pages_three-pages-out.tif page_count)
  if(NOT page_count EQUAL 3)
    message(SEND_ERROR "a three-page TIFF as a TIFF item: tiffinfo reads ${page_count} pages "
                       "(${pages_three-pages-out.tif})")
    math(EXPR failures "${failures} + 1")
  elseif(NOT described_three-pages-out.tif STREQUAL described_three-pages.tif)
    message(SEND_ERROR "a three-page TIFF as a TIFF item: the pages were\n"
                       "${described_three-pages.tif}\nand are\n${described_three-pages-out.tif}")
    math(EXPR failures "${failures} + 1")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/three-pages.tif"
                  "${WORK}/three-pages-out.tif" RESULT_VARIABLE differ)
  if(NOT differ)
    message(SEND_ERROR "a three-page TIFF as a TIFF item: the output is the source, not adjusted")
    math(EXPR failures "${failures} + 1")
  endif()
else()
  message(STATUS "skipped: reading the three-page TIFF back (no tiffinfo)")
endif()
scan("finished file: no filter" 0 "takes no part" ${USB} --category finished-file --brightness 500
     grey6x4.bmp finished.bmp)
expect_same("finished file: no filter" grey6x4.bmp finished.bmp)
if(last_output MATCHES "failed")
  message(SEND_ERROR "finished file: a normal run prints a line that says 'failed':\n${last_output}")
  math(EXPR failures "${failures} + 1")
endif()
scan("preview" 0 "FilterPreviewImage: 0x00000000.*saved" ${USB} --preview --brightness 200
     --extents 0,0,6,4 --scan-area 1,1,4,2 --resolution 100 --size-limits 10,10,8500,11000
     grey6x4.bmp preview.bmp)
scan("preview beyond the size limits" 1 "0x80070057" ${USB} --preview --resolution 100
     --size-limits 10,10,20,20 grey6x4.bmp preview2.bmp)
# A height of -2147483648 has no magnitude: the preview's default extents are refused, not
# negated into an overflow; with extents given, the module itself judges the file, refuses to
# adjust it and hands it on as it was given.
scan("preview of the most negative height" 1 "height of -2147483648 gives no preview extents"
     ${USB} --preview grey6x-2147483648.bmp preview3.bmp)
file(GLOB leftovers "${WORK}/preview2.bmp.tmp*" "${WORK}/preview3.bmp*")
scan("preview of the most negative height, extents given" 0 "FilterPreviewImage: 0x00000000"
     ${USB} --preview --extents 0,0,6,4 grey6x-2147483648.bmp preview4.bmp)
expect_same("preview of the most negative height, extents given" grey6x-2147483648.bmp
            preview4.bmp)
if(EXISTS "${WORK}/preview2.bmp" OR leftovers)
  message(SEND_ERROR "a failed preview left a file behind")
  math(EXPR failures "${failures} + 1")
endif()

# --version: the tool's version, and the module's as its file says (the resource on Windows).
if(WINDOWS)
  set(module_version "file version [0-9]+\\.[0-9]+\\.[0-9]+\\.0, product version [0-9]+\\.[0-9]+\\.[0-9]+\\+")
else()
  set(module_version ": [0-9]+\\.[0-9]+\\.[0-9]+\\+[^ ]+ \\(the version text")
endif()
scan("version" 0 "^tamoscn-scan [0-9]+\\.[0-9]+\\.[0-9]+\\+[^\n]+\nmodule .*${module_version}"
     --version --module pkg/TamoScn_USB/${MODULE_NAME})
# The module's trace line for a page it does not adjust (delivered as the driver wrote it): on
# the host the tool shows it (on standard error, under the message it belongs to); under Wine
# it is the debug output that WINEDEBUG=warn+seh prints.
if(WINDOWS)
  set(saved_winedebug "$ENV{WINEDEBUG}")
  set(ENV{WINEDEBUG} "-all,warn+seh")
  scan("trace of a page not adjusted" 0
       "OutputDebugStringA \"TAMOSCN_ImageFilter: image delivered as written, not adjusted: the engine refuses the page: a bit count or compression not adjusted, 0x800707D0"
       ${USB} --brightness 100 depth7-8x4.bmp out.bmp)
  set(ENV{WINEDEBUG} "${saved_winedebug}")
else()
  scan("trace of a page not adjusted" 0
       "TAMOSCN_ImageFilter: image delivered as written, not adjusted: the engine refuses the page: a bit count or compression not adjusted, 0x800707D0 \\(ERROR_INVALID_PIXEL_FORMAT\\): [0-9]+ bytes\n"
       ${USB} --brightness 100 depth7-8x4.bmp out.bmp)
endif()
expect_same("trace of a page not adjusted" depth7-8x4.bmp out.bmp)

file(REMOVE "${CONFIG_ROOT}/TamoScn_USB/TAMOSCN_ConfigMain.ini"
     "${CONFIG_ROOT}/TamoScn_NET/TAMOSCN_ConfigMain.ini")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} tamoscn-scan check(s) failed")
endif()
