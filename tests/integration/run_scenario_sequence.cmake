# Runs lumora-sim scenarios one after another in one folder, as viewer sessions of the users that
# share the files there, and checks their output: every run succeeds and every line of the
# expected file occurs in the runs' output, in the file's order.
#   -DSIM=... -DEMULATOR=a|b|c -DPLUGIN=... -DWORK=DIR -DEXPECTED=...
#   -DRUNS=SCENARIO,USER[,OPTION...]|...  (USER names the profile, a folder in DIR)
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _runs "${RUNS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(_all "")
foreach(_run IN LISTS _runs)
  string(REPLACE "," ";" _run "${_run}")
  list(POP_FRONT _run _scenario _user)
  file(COPY ${_scenario} DESTINATION ${WORK})
  get_filename_component(_name "${_scenario}" NAME)
  execute_process(COMMAND ${_emulator} ${SIM} ${_run} --profile ${WORK}/${_user}.profile --plugin ${PLUGIN} run ${WORK}/${_name}
    WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "lumora-sim answered ${_rc} for ${_name}\n${_out}\n${_err}")
  endif()
  string(APPEND _all "${_out}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/expect_in_order.cmake)
expect_in_order(${EXPECTED} "${_all}")
