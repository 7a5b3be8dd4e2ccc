# Gathers the files of one release, as they are installed, into one folder:
#   cmake -DVIEWER=.. -DNGDB_EXE=.. -DDB_DIR=.. -DHELP=.. -DGUIDE=.. -DSTAGE=..
#         -DTEMPLATES=.. -DVERSION=.. -DARCH=.. -P stage.cmake
# STAGE gets NamesGlossary.exe, ngdb.exe, lin7m.hlp (when HELP exists),
# ngdb.txt (the keeper's guide, with Windows line ends), Database\ with the sample
# database and its marker, an example tamber.ini and README.txt; beside STAGE,
# sizes.nsh gives the setup the database's file sizes (its uninstaller removes
# only the database it installed). Every file gets the same fixed time, so that
# the same sources give the same archives.
cmake_minimum_required(VERSION 3.25)
foreach(v VIEWER NGDB_EXE DB_DIR GUIDE STAGE TEMPLATES VERSION ARCH)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "stage.cmake: ${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Database)
file(COPY_FILE ${VIEWER} ${STAGE}/NamesGlossary.exe)
file(COPY_FILE ${NGDB_EXE} ${STAGE}/ngdb.exe)
foreach(f nmean.tre nmean.cor nmean.ext ngdb.id)
  file(COPY_FILE ${DB_DIR}/${f} ${STAGE}/Database/${f})
endforeach()
if(DEFINED HELP AND EXISTS "${HELP}")
  file(COPY_FILE ${HELP} ${STAGE}/lin7m.hlp)
endif()

# Text files in Windows form: CRLF line ends.
function(write_crlf source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()
write_crlf(${GUIDE} ${STAGE}/ngdb.txt)
configure_file(${TEMPLATES}/README.txt.in ${STAGE}/README.txt.lf @ONLY)
write_crlf(${STAGE}/README.txt.lf ${STAGE}/README.txt)
file(REMOVE ${STAGE}/README.txt.lf)
write_crlf(${TEMPLATES}/tamber.ini ${STAGE}/tamber.ini)

set(sizes "; The sample database's file sizes (made by stage.cmake).\n")
foreach(ext tre cor ext)
  file(SIZE ${STAGE}/Database/nmean.${ext} size)
  string(TOUPPER ${ext} name)
  string(APPEND sizes "!define NG_SIZE_${name} ${size}\n")
endforeach()
get_filename_component(parent ${STAGE} DIRECTORY)
file(WRITE ${parent}/sizes.nsh "${sizes}")

# One fixed time and plain permissions for every file: 2026-01-01 00:00 UTC.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${STAGE}/*)
execute_process(COMMAND chmod -R u=rwX,go=rX ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND touch -d @1767225600 ${STAGE} ${staged} COMMAND_ERROR_IS_FATAL ANY)
