# Runs one lumora-sim scenario and checks its output: the run succeeds and every line of the
# expected file occurs in the output, in the file's order.
#   -DSIM=... -DEMULATOR=a|b|c -DPLUGIN=... -DSCENARIO=...|demo -DEXPECTED=... -DPROFILE=... [-DSETTINGS=...]
#   [-DTMPDIR=...] [-DSIM_ARGS=a|b|c] [-DCHECK=script.py] [-DDISKS=FOLDER,SIZE,ROOM[,ro|,noentries]|...]
#   [-DFILE_SIZE_LIMIT=BYTES] [-DDISK_STEPS=ON] [-DLINKS=NAME>POINTS_AT|...]
string(REPLACE "|" ";" _emulator "${EMULATOR}")
# -DSIM_ARGS=...: options given to lumora-sim before the others.
string(REPLACE "|" ";" _sim_args "${SIM_ARGS}")
file(REMOVE_RECURSE ${PROFILE})
# Each run has a folder of its own: its scenario is copied there, and the files it writes and reads
# by relative names stay there, so scenarios run in parallel never read each other's files.
get_filename_component(_dir "${PROFILE}" DIRECTORY)
get_filename_component(_work "${PROFILE}" NAME_WE)
set(_work "${_dir}/${_work}.work")
file(REMOVE_RECURSE ${_work})
file(MAKE_DIRECTORY ${_work})
# -DLINKS=NAME>POINTS_AT|...: symbolic links made in the run's folder before it starts.
if(LINKS)
  string(REPLACE "|" ";" _links "${LINKS}")
  foreach(_link IN LISTS _links)
    string(REPLACE ">" ";" _link "${_link}")
    list(GET _link 0 _name)
    list(GET _link 1 _to)
    file(CREATE_LINK ${_to} ${_work}/${_name} SYMBOLIC)
  endforeach()
endif()
# -DSETTINGS=FILE: the plug-in's settings file the profile starts with.
if(SETTINGS)
  file(MAKE_DIRECTORY ${PROFILE}/AppData/Local/Melvex/Repots)
  file(COPY_FILE ${SETTINGS} ${PROFILE}/AppData/Local/Melvex/Repots/settings.xml)
endif()
if(SCENARIO STREQUAL "demo")
  set(_what demo)
else()
  file(COPY ${SCENARIO} DESTINATION ${_work})
  get_filename_component(_name "${SCENARIO}" NAME)
  set(_what run ${_work}/${_name})
endif()
# -DTMPDIR=DIR: the temporary folder the run is given (it may be missing).
if(DEFINED TMPDIR)
  set(ENV{TMPDIR} "${TMPDIR}")
endif()
# -DDISKS=...: small disks mounted for the run (small_disks.cmake), unmounted once it ended.
if(DISKS)
  include(${CMAKE_CURRENT_LIST_DIR}/small_disks.cmake)
  mount_small_disks("${DISKS}")
  if(SMALL_DISKS_REFUSED)
    message("SKIP: ${SMALL_DISKS_REFUSED}")
    return()
  endif()
endif()
# -DDISK_STEPS=ON: the stand-ins trace their flushes and renames (WINSIM_DISK_TRACE), and
# disk_steps.py checks that each file that replaced another was on the disk first.
if(DISK_STEPS)
  file(REMOVE ${_work}.disk_steps)
  set(ENV{WINSIM_DISK_TRACE} "${_work}.disk_steps")
endif()
# -DFILE_SIZE_LIMIT=BYTES: the largest file the run may write (RLIMIT_FSIZE); a larger write fails
# with EFBIG, the signal it raises ignored.
set(_limit)
if(FILE_SIZE_LIMIT)
  set(_limit sh -c "trap '' XFSZ && exec \"$@\"" sh prlimit --fsize=${FILE_SIZE_LIMIT})
endif()
execute_process(COMMAND ${_limit} ${_emulator} ${SIM} ${_sim_args} --profile ${PROFILE} --plugin ${PLUGIN} ${_what}
  WORKING_DIRECTORY ${_work}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
# -DCHECK=SCRIPT: a Python script that checks the files the run wrote, in its folder; its
# arguments are a file that holds the run's output (beside the folder), then the folders of the
# small disks, still mounted.
if(CHECK AND _rc EQUAL 0)
  file(WRITE ${_work}.out "${_out}")
  execute_process(COMMAND /usr/bin/python3 ${CHECK} ${_work}.out ${SMALL_DISKS} WORKING_DIRECTORY ${_work}
    OUTPUT_VARIABLE _check_out ERROR_VARIABLE _check_err RESULT_VARIABLE _check_rc)
endif()
if(DISK_STEPS AND _rc EQUAL 0)
  execute_process(COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/disk_steps.py ${_work}.disk_steps
    OUTPUT_VARIABLE _steps_out ERROR_VARIABLE _steps_err RESULT_VARIABLE _steps_rc)
endif()
if(DISKS)
  unmount_small_disks()
endif()
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "lumora-sim answered ${_rc}\n${_out}\n${_err}")
endif()
if(CHECK AND NOT _check_rc EQUAL 0)
  message(FATAL_ERROR "${CHECK} answered ${_check_rc}\n${_check_out}\n${_check_err}")
endif()
if(DISK_STEPS AND NOT _steps_rc EQUAL 0)
  message(FATAL_ERROR "disk_steps.py answered ${_steps_rc}\n${_steps_out}\n${_steps_err}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/expect_in_order.cmake)
expect_in_order(${EXPECTED} "${_out}")
