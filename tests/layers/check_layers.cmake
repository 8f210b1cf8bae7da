# Checks that every product layer includes only the layers below it:
#   platform  itself
#   engine    platform
#   filter    engine, platform
#   server    filter, engine, platform
# (tools, tests, bench and fuzz may include anything). Includes are written from the
# repository root, so each library's public include folder is the whole tree and the compiler
# cannot hold the layers apart; this script does. A quoted include that names no layer folder
# must be one of the generated headers below, and no include may climb out with "..".
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
# Fails naming each offending file, line and include.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers: pass -DROOT=<source tree>")
endif()

set(allowed_platform platform)
set(allowed_engine engine platform)
set(allowed_filter filter engine platform)
set(allowed_server server filter engine platform)
set(generated_headers tamoscn_version.h)

set(offences 0)
foreach(layer platform engine filter server)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.c ${ROOT}/${layer}/*.rc)
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        continue()
      endif()
      set(included ${CMAKE_MATCH_1})
      set(verdict "")
      if(included MATCHES "\\.\\.")
        set(verdict "climbs out of the tree's root")
      elseif(included MATCHES "^([^/]+)/")
        set(folder ${CMAKE_MATCH_1})
        if(NOT folder IN_LIST allowed_${layer})
          string(REPLACE ";" ", " below "${allowed_${layer}}")
          set(verdict "${layer}/ may include only ${below}")
        endif()
      elseif(NOT included IN_LIST generated_headers)
        set(verdict "names no layer folder (write includes from the tree's root)")
      endif()
      if(verdict)
        message("${source}:${number}: #include \"${included}\": ${verdict}")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "check_layers: ${offences} include(s) against the layers")
endif()
message("check_layers: every include of platform, engine, filter and server keeps to its layer")
