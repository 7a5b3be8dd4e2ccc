# One case of the copyright file of the Debian package (cmake/NgDebCopyright.cmake):
#   cmake -DSCRIPT=... -DFIXTURES=... -DWORK=... -DPROGRAM=... -DNOTICES=... -DCOPYRIGHT=FIXTURE|WRITE
#         -DEXPECT=pass|fail -DOUTPUT=REGEX -P RunCopyrightCase.cmake
# COPYRIGHT names a copyright file to check against the notices; WRITE makes one
# from the notices and the project's LICENSE instead, and then checks it. The
# case must end as EXPECT says, with OUTPUT in what was printed or in the file made.
# OUTPUT writes a line end as \n (a command line holds none).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "\\n" "\n" OUTPUT "${OUTPUT}")
set(notices ${FIXTURES}/${NOTICES})
if(COPYRIGHT STREQUAL "WRITE")
  file(MAKE_DIRECTORY ${WORK})
  set(copyright ${WORK}/copyright)
  file(REMOVE ${copyright})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DNG_PROGRAM=${PROGRAM} -DNG_NOTICES=${notices} -DNG_LICENSE=${LICENSE}
            -DNG_WRITE=${copyright} -P ${SCRIPT}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
else()
  set(copyright ${FIXTURES}/${COPYRIGHT})
  set(result 0)
  set(output "")
endif()
if(result EQUAL 0)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DNG_PROGRAM=${PROGRAM} -DNG_NOTICES=${notices} -DNG_CHECK=${copyright} -P ${SCRIPT}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE check_output
    ERROR_VARIABLE check_output)
  string(APPEND output "${check_output}")
  if(EXISTS ${copyright})
    file(READ ${copyright} text)
    string(APPEND output "\n${text}")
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
