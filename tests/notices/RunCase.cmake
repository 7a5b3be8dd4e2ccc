# One case of the notices check over the fixtures of this folder:
#   cmake -DCHECK=... -DFIXTURES=... -DPROGRAM=... -DMAP=... -DNOTICES=... -DPACKAGES=...
#         [-DHEADER_ONLY=...] [-DSHARED_ONLY=ON] -DEXPECT=pass|fail -DOUTPUT=REGEX -P RunCase.cmake
# The check must end as EXPECT says, with OUTPUT in what it printed.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DNG_PROGRAM=${PROGRAM} -DNG_MAP=${FIXTURES}/${MAP} -DNG_NOTICES=${FIXTURES}/${NOTICES}
          -DNG_BINARY_DIR=/BUILD -DNG_PACKAGE_LIST=${FIXTURES}/${PACKAGES} -DNG_HEADER_ONLY=${HEADER_ONLY}
          -DNG_SHARED_ONLY=${SHARED_ONLY}
          -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "pass" AND NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed:\n${output}")
elseif(EXPECT STREQUAL "fail" AND result EQUAL 0)
  message(FATAL_ERROR "the check passed:\n${output}")
endif()
if(NOT output MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the check's output lacks '${OUTPUT}':\n${output}")
endif()
