# One case of the notices check or of the Debian package's copyright file, over
# the fixtures of this folder:
#   cmake -DSCRIPT=cmake/NgNoticesCheck.cmake -DFIXTURES=... -DPROGRAM=... -DNOTICES=...
#         -DMAP=... -DPACKAGES=... [-DHEADER_ONLY=...] [-DSHARED_ONLY=ON]
#         -DEXPECT=pass|fail -DOUTPUT=REGEX -P RunCase.cmake
#   cmake -DSCRIPT=cmake/NgDebCopyright.cmake -DFIXTURES=... -DPROGRAM=... -DNOTICES=...
#         -DCOPYRIGHT=FIXTURE|WRITE -DWORK=... -DLICENSE=... -DEXPECT=pass|fail -DOUTPUT=REGEX -P RunCase.cmake
# With COPYRIGHT the case checks a copyright file against the notices: the
# fixture COPYRIGHT, or with WRITE one made first from the notices and LICENSE
# in WORK; the text of the file joins what was printed. The case must end as
# EXPECT says, with OUTPUT in what was printed. OUTPUT writes a line end as \n
# (a command line holds none).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "\\n" "\n" OUTPUT "${OUTPUT}")
set(result 0)
set(output "")

# Runs SCRIPT for PROGRAM and NOTICES with the arguments given, its output added
# to `output`; not after a run that failed.
macro(ng_run_script)
  if(result EQUAL 0)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DNG_PROGRAM=${PROGRAM} -DNG_NOTICES=${FIXTURES}/${NOTICES} ${ARGN} -P ${SCRIPT}
      RESULT_VARIABLE result
      OUTPUT_VARIABLE script_output
      ERROR_VARIABLE script_output)
    string(APPEND output "${script_output}")
  endif()
endmacro()

if(NOT DEFINED COPYRIGHT)
  ng_run_script(-DNG_MAP=${FIXTURES}/${MAP} -DNG_BINARY_DIR=/BUILD -DNG_PACKAGE_LIST=${FIXTURES}/${PACKAGES}
                -DNG_HEADER_ONLY=${HEADER_ONLY} -DNG_SHARED_ONLY=${SHARED_ONLY})
else()
  set(copyright ${FIXTURES}/${COPYRIGHT})
  if(COPYRIGHT STREQUAL "WRITE")
    file(MAKE_DIRECTORY ${WORK})
    set(copyright ${WORK}/copyright)
    file(REMOVE ${copyright})
    ng_run_script(-DNG_LICENSE=${LICENSE} -DNG_WRITE=${copyright})
  endif()
  if(result EQUAL 0)
    ng_run_script(-DNG_CHECK=${copyright})
    if(EXISTS ${copyright})
      file(READ ${copyright} text)
      string(APPEND output "\n${text}")
    endif()
  endif()
endif()

if(EXPECT STREQUAL "pass" AND NOT result EQUAL 0)
  message(FATAL_ERROR "the case failed:\n${output}")
elseif(EXPECT STREQUAL "fail" AND result EQUAL 0)
  message(FATAL_ERROR "the case passed:\n${output}")
endif()
if(NOT output MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output lacks '${OUTPUT}':\n${output}")
endif()
