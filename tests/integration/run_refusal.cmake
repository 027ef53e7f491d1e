# Runs a scenario lumora-sim must refuse: exit code 2 and an error output that matches MESSAGE.
#   -DSIM=... -DEMULATOR=a|b|c -DSCENARIO=... -DPROFILE=... -DMESSAGE=regex [-DPLUGIN=...]
#   [-DOPTION=--name -DVALUE=text]: an option given first, its value passed as it is (empty too)
#   [-DABSENT=a|b]: files the refused run must not have written; [-DUNSAID=regex]: what its output
#   must not say
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _absent "${ABSENT}")
file(REMOVE_RECURSE ${PROFILE} ${_absent})
if(PLUGIN)
  set(_plugin --plugin ${PLUGIN})
else()
  set(_plugin --no-plugin)
endif()
if(OPTION)
  # Quoted, so that an empty value is passed as an argument of its own.
  execute_process(COMMAND ${_emulator} ${SIM} "${OPTION}" "${VALUE}" --profile ${PROFILE} ${_plugin} run ${SCENARIO}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
else()
  execute_process(COMMAND ${_emulator} ${SIM} --profile ${PROFILE} ${_plugin} run ${SCENARIO}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
endif()
if(NOT _rc STREQUAL "2")
  message(FATAL_ERROR "lumora-sim answered ${_rc}, not 2\n${_out}\n${_err}")
endif()
if(NOT _err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "the error output does not match \"${MESSAGE}\":\n${_err}")
endif()
if(_out MATCHES "never reached")
  message(FATAL_ERROR "the run went on after the failed line:\n${_out}")
endif()
foreach(_file IN LISTS _absent)
  if(EXISTS ${_file})
    message(FATAL_ERROR "the refused run wrote ${_file}:\n${_out}")
  endif()
endforeach()
if(UNSAID AND _out MATCHES "${UNSAID}")
  message(FATAL_ERROR "the refused run says \"${UNSAID}\":\n${_out}")
endif()
