# kit_subsystem(<folder-target> [DEPENDS <targets>...] [LIBS <libs>...])
#
# Makes one static library from every .cpp/.c file of the calling folder.
# Headers are included from the repository root ("kit/foundation/text.h").
# A folder with no sources yet becomes an INTERFACE library so that the
# targets built on it still configure.
function(kit_subsystem target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS} ${ARG_LIBS})
  endif()
endfunction()

# kit_tests_in(<exe> <folder> <links>...): every .cpp under <folder> becomes
# one GoogleTest executable, registered with CTest test by test.
function(kit_tests_in exe folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${exe} ${srcs})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "TERMKIT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
