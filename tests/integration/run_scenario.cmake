# Runs one lumora-sim scenario and checks its output: the run succeeds and every line of the
# expected file occurs in the output, in the file's order.
#   -DSIM=... -DEMULATOR=a|b|c -DPLUGIN=... -DSCENARIO=... -DEXPECTED=... -DPROFILE=...
string(REPLACE "|" ";" _emulator "${EMULATOR}")
file(REMOVE_RECURSE ${PROFILE})
execute_process(COMMAND ${_emulator} ${SIM} --profile ${PROFILE} --plugin ${PLUGIN} run ${SCENARIO}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "lumora-sim answered ${_rc}\n${_out}\n${_err}")
endif()
file(STRINGS ${EXPECTED} _lines)
set(_rest "${_out}")
foreach(_line IN LISTS _lines)
  string(FIND "${_rest}" "${_line}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "not found in order: ${_line}\n--- output ---\n${_out}")
  endif()
  string(LENGTH "${_line}" _n)
  math(EXPR _at "${_at} + ${_n}")
  string(SUBSTRING "${_rest}" ${_at} -1 _rest)
endforeach()
