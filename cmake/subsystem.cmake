# kit_subsystem(<folder-target> [DEPENDS <targets>...] [LIBS <libs>...])
#
# Makes one static library from every .cpp/.c file of the calling folder
# and its subfolders, less those of a subfolder with a CMakeLists.txt of its
# own: that one is a subsystem of its own (entities/engine/types).
# Headers are included from the repository root ("kit/foundation/text.h").
# A folder with no sources yet becomes an INTERFACE library so that the
# targets built on it still configure.
function(kit_subsystem target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS own_lists)
    get_filename_component(subfolder ${list} DIRECTORY)
    set(kept "")
    foreach(src IN LISTS srcs)
      string(FIND "${src}" "${subfolder}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
  endforeach()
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
  if(TERMKIT_TSAN)
    kit_concurrency_tests(${exe} "${srcs}" ${ARGN})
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

# Under TERMKIT_TSAN: the folder's executable is made of the files that hold
# a test suite named *Concurrency only (the test build runs the rest), with
# the folder's helper files that hold no test at all, and is listed for
# scripts/test, which runs it with --gtest_filter=*Concurrency*.
# Any change to a test file re-reads the selection.
function(kit_concurrency_tests exe srcs)
  set(kept "")
  set(helpers "")
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} hits REGEX "TEST(_F|_P)?\\([A-Za-z0-9_]*Concurrency[A-Za-z0-9_]*,")
    file(STRINGS ${src} tests REGEX "TEST(_F|_P)?\\(")
    if(hits)
      list(APPEND kept ${src})
    elseif(NOT tests)
      list(APPEND helpers ${src})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${srcs})
  if(NOT kept)
    return()
  endif()
  add_executable(${exe} ${kept} ${helpers})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  set_property(GLOBAL APPEND PROPERTY TERMKIT_CONCURRENCY_TESTS ${exe})
endfunction()
