# Runs lumora-sim on a scenario it must refuse: it must end with exit code 2 (not success, not a
# crash or a sanitizer's report) and say on its error output what is wrong, naming file and line.
#   -DSIM=... -DEMULATOR=a|b|c -DSCENARIO=... -DPROFILE=... -DMESSAGE=regex
string(REPLACE "|" ";" _emulator "${EMULATOR}")
file(REMOVE_RECURSE ${PROFILE})
get_filename_component(_dir ${SCENARIO} DIRECTORY)
execute_process(COMMAND ${_emulator} ${SIM} --profile ${PROFILE} --no-plugin run ${SCENARIO}
  WORKING_DIRECTORY ${_dir} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc STREQUAL "2")
  message(FATAL_ERROR "lumora-sim answered ${_rc}, not 2\n${_out}\n${_err}")
endif()
if(NOT _err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "the error output does not match \"${MESSAGE}\":\n${_err}")
endif()
