# Helpers shared by every folder's CMakeLists.txt. Sources are globbed per folder so that a new
# file needs no list edit.

# A platform stand-in: a shared library, one per folder, as the real platform's are DLLs.
function(carbonet_platform_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# A folder of the system: a static library that the plug-in and the tests link.
function(carbonet_system_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # The system libraries call each other in a cycle; repeat the cycle enough times on link lines.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  set_property(GLOBAL APPEND PROPERTY CARBONET_SYSTEM_LIBS ${name})
endfunction()

# A GoogleTest program (run under the emulator in the 32-bit build). Once linked, its tests are
# listed into one ctest entry per test suite (cmake/gtest_suites.cmake); SLOW names suites that
# take long alone, started first. scripts/count-tests counts the tests themselves from the
# suites' reports in gtest/.
function(carbonet_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SLOW" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    CARBONET_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CARBONET_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CARBONET_PLUGIN_DIR="${CARBONET_PLUGIN_DIR}")
  set(_ctest ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "|" _emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  string(REPLACE ";" "|" _slow "${ARG_SLOW}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DEMULATOR=${_emulator}
      -DCTEST_FILE=${_ctest} -DMANIFEST=${CMAKE_BINARY_DIR}/gtest/${name}.tests
      -DRESULTS=${CMAKE_BINARY_DIR}/gtest/results -DSLOW=${_slow}
      -P ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake
    BYPRODUCTS ${_ctest} VERBATIM)
  # Relinked (and listed again) when the listing changes.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake)
  # A program that was not built shows as a failing entry, not as no tests.
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include} "if(EXISTS [==[${_ctest}]==])\n  include([==[${_ctest}]==])\nelse()\n"
    "  add_test([==[${name}.not_built]==] [==[${name}.not_built]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
