# Fails when a source under tools/ includes a file of the test tree, or a
# CMakeLists.txt under tools/ names it: the tools build on tools/writers and
# the libraries only (the tests may use the writers, not the other way).
#
#   cmake -DSOURCE_DIR=<project> -P cmake/check_tools_use_no_tests.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
file(GLOB_RECURSE files "${SOURCE_DIR}/tools/*")
set(faults "")
foreach(path IN LISTS files)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${path}")
  get_filename_component(base "${path}" NAME)
  if(base STREQUAL "CMakeLists.txt" OR base MATCHES "\\.cmake$")
    file(STRINGS "${path}" hits REGEX "^[^#]*tests/")  # comments may mention it
  elseif(base MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|inc)$")
    file(STRINGS "${path}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*tests/")
  else()
    continue()
  endif()
  foreach(hit IN LISTS hits)
    string(STRIP "${hit}" hit)
    string(APPEND faults "\n  ${name}: ${hit}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "tools/ must not use the test tree:${faults}")
endif()
message(STATUS "tools/ uses nothing of the test tree (${SOURCE_DIR}/tools)")
