# cmake -DOBJCOPY= -DMODULE= -DDEBUG_FILE= -DEPOCH_FILE= -P strip_module.cmake
# Splits the linked module into the shipped, stripped module and its debug file, linked by
# name and CRC (.gnu_debuglink), so that a crash in the field can be read with the symbols.
# objcopy stamps the PE header with SOURCE_DATE_EPOCH: the commit's time, the same for every
# build of that commit.
cmake_minimum_required(VERSION 3.25)
set(epoch 0)
if(EXISTS "${EPOCH_FILE}")
  file(READ "${EPOCH_FILE}" epoch)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

get_filename_component(dir "${MODULE}" DIRECTORY)
get_filename_component(debug_name "${DEBUG_FILE}" NAME)
set(stripped "${MODULE}.stripped")
foreach(step
    "--only-keep-debug;${MODULE};${DEBUG_FILE}"
    "--strip-all;--add-gnu-debuglink=${debug_name};${MODULE};${stripped}")
  # --add-gnu-debuglink reads the debug file by the name it records: run beside it.
  execute_process(COMMAND "${OBJCOPY}" ${step} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${stripped}")
    message(FATAL_ERROR "objcopy ${step} failed")
  endif()
endforeach()
file(RENAME "${stripped}" "${MODULE}")
