# The faults of a check that runs as a script (cmake -P): gathered while it
# looks, then all printed at the end, so that one run names every fault.
#
#   ng_script_require(<what> [VARS <variable>...] [FILES <variable>...])
#
# stops the script at once ("<what>: NG_X is not set", "<what>: <file> is
# missing") when a VARS variable is not defined or the file that a FILES
# variable names does not exist: without its inputs the check cannot look.
#
#   ng_fault(<text>)
#
# adds <text> to the list `faults` of the caller (a macro: it works inside the
# script's own functions too when they hand `faults` back to their caller).
#
#   ng_end_faults(<what> <program>)
#
# prints each fault as "<what>: <text>" and fails the script (exit code 1) with
# "<what>: <program> fails" when there is any.
function(ng_script_require what)
  cmake_parse_arguments(R "" "" "VARS;FILES" ${ARGN})
  foreach(var IN LISTS R_VARS R_FILES)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${what}: ${var} is not set")
    endif()
  endforeach()
  foreach(var IN LISTS R_FILES)
    if(NOT EXISTS "${${var}}")
      message(FATAL_ERROR "${what}: ${${var}} is missing")
    endif()
  endforeach()
endfunction()

macro(ng_fault text)
  list(APPEND faults "${text}")
endmacro()

function(ng_end_faults what program)
  if(faults)
    foreach(text IN LISTS faults)
      message("${what}: ${text}")
    endforeach()
    message(FATAL_ERROR "${what}: ${program} fails")
  endif()
endfunction()
