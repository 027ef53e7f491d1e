# Run after a test program links (cmake -P): lists its tests and writes one ctest entry per test
# suite, so that a suite's tests share one process (process start under the sanitizers or the
# emulator costs more than most tests). Each entry writes gtest's XML report to RESULTS/<entry>.xml;
# MANIFEST lists "<entry> <report> <test>" for every test, which scripts/count-tests reads to count the
# tests one by one.
#   -DPROGRAM=<file> -DNAME=<program name> -DEMULATOR=<a|b|c> -DCTEST_FILE=<out>
#   -DMANIFEST=<out> -DRESULTS=<dir> -DSLOW=<suite|suite>
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _slow "${SLOW}")
# A program whose tests cannot be listed has no entries but its not_built one.
file(REMOVE "${CTEST_FILE}")
execute_process(COMMAND ${_emulator} "${PROGRAM}" --gtest_list_tests
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: listing its tests failed (${_rc}):\n${_out}${_err}")
endif()

string(REPLACE ";" "\\;" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suites "")
set(_manifest "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE " *#.*" "" _line "${_line}")
  if(_line MATCHES "^([^ ]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
  elseif(_line MATCHES "^  +([^ ]+)$")
    set(_test "${_suite}.${CMAKE_MATCH_1}")
    string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _xml "${NAME}.${_suite}")
    string(APPEND _manifest "${NAME}.${_suite} ${_xml} ${_test}\n")
  endif()
endforeach()

set(_script "")
foreach(_suite IN LISTS _suites)
  set(_entry "${NAME}.${_suite}")
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _xml "${_entry}")
  set(_command "")
  foreach(_arg IN LISTS _emulator ITEMS "${PROGRAM}" "--gtest_filter=${_suite}.*" "--gtest_output=xml:${RESULTS}/${_xml}.xml")
    string(APPEND _command " [==[${_arg}]==]")
  endforeach()
  string(APPEND _script "add_test([==[${_entry}]==]${_command})\n")
  string(APPEND _script "set_tests_properties([==[${_entry}]==] PROPERTIES ENVIRONMENT ASAN_OPTIONS=detect_leaks=0 LABELS gtest")
  if(_suite IN_LIST _slow)
    # Long alone: started first, so it does not end the run by itself.
    string(APPEND _script " COST 1000000")
  endif()
  string(APPEND _script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${_script}")
file(WRITE "${MANIFEST}" "${_manifest}")
