# The version of everything this project builds, from one place: project(VERSION ...) in the
# top-level CMakeLists.txt. The build adds the commit it was made from, so that a module in a
# package can be traced back to its sources: 1.0.0+g<short hash>, with "+dirty" for a tree
# with uncommitted changes and 1.0.0+nogit when the sources are not a git checkout (then
# -DTAMOSCN_BUILD_COMMIT=<text> names the sources instead).
#
# The commit is looked up at every build, not only at configure time, and the generated
# header is rewritten only when its text changes: a new commit rebuilds the few files that
# include it and nothing else.
#
# Targets: tamoscn_version_info, an interface library whose users may include
# "tamoscn_version.h" (TAMOSCN_VERSION_STRING and friends, see cmake/write_version.cmake).
set(TAMOSCN_COMPANY_NAME "Tamo" CACHE STRING "CompanyName in the module's version resource")
set(TAMOSCN_PRODUCT_NAME "TAMOSCN Scanner Driver Package" CACHE STRING
    "ProductName in the module's version resource")
set(TAMOSCN_LEGAL_COPYRIGHT "Copyright (C) Tamo. All rights reserved." CACHE STRING
    "LegalCopyright in the module's version resource")
set(TAMOSCN_BUILD_COMMIT "" CACHE STRING
    "The commit text for sources outside git (default: looked up with git at build time)")

set(TAMOSCN_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(TAMOSCN_VERSION_HEADER "${TAMOSCN_GENERATED_DIR}/tamoscn_version.h")
set(TAMOSCN_SOURCE_DATE_EPOCH_FILE "${TAMOSCN_GENERATED_DIR}/source_date_epoch.txt")
set(TAMOSCN_TIMESTAMP_OPTION_FILE "${TAMOSCN_GENERATED_DIR}/pe_timestamp.rsp")
find_package(Git QUIET)

add_custom_target(tamoscn_version_header
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DGIT=${GIT_EXECUTABLE}
          -DVERSION=${PROJECT_VERSION}
          -DCOMMIT=${TAMOSCN_BUILD_COMMIT}
          -DCOMPANY=${TAMOSCN_COMPANY_NAME}
          -DPRODUCT=${TAMOSCN_PRODUCT_NAME}
          -DCOPYRIGHT=${TAMOSCN_LEGAL_COPYRIGHT}
          -DHEADER=${TAMOSCN_VERSION_HEADER}
          -DEPOCH_FILE=${TAMOSCN_SOURCE_DATE_EPOCH_FILE}
          -DTIMESTAMP_OPTION_FILE=${TAMOSCN_TIMESTAMP_OPTION_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/write_version.cmake
  BYPRODUCTS ${TAMOSCN_VERSION_HEADER} ${TAMOSCN_SOURCE_DATE_EPOCH_FILE}
             ${TAMOSCN_TIMESTAMP_OPTION_FILE}
  COMMENT "Version of this build"
  VERBATIM)

add_library(tamoscn_version_info INTERFACE)
target_include_directories(tamoscn_version_info INTERFACE ${TAMOSCN_GENERATED_DIR})
add_dependencies(tamoscn_version_info tamoscn_version_header)
