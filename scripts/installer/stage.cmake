# Gathers the files of one release, as they are installed, into one folder, and
# writes the one list of those files that the setup, the zip, scripts/release
# and the install tests use:
#   cmake -DVIEWER=.. -DNGDB_EXE=.. -DDB_DIR=.. -DHELP=.. -DGUIDE=.. -DSTAGE=..
#         -DTEMPLATES=.. -DVERSION=.. -DARCH=.. -DSOURCE_DIR=.. -P stage.cmake
# STAGE gets the files of the table below. Beside STAGE:
#   shipped.txt  one line per file, in the table's order: KIND SHA-256 PATH
#                (PATH relative to STAGE, with forward slashes)
#   shipped.nsh  the same for the setup program: macros that run an action on
#                each file of a kind, and the digests of the sample database
# Every file gets the same fixed time, so that the same sources give the same
# archives.
cmake_minimum_required(VERSION 3.25)
foreach(v VIEWER NGDB_EXE DB_DIR GUIDE STAGE TEMPLATES VERSION ARCH SOURCE_DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "stage.cmake: ${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(shipped_kinds)
set(shipped_paths)

# Text files in Windows form: CRLF line ends.
function(write_crlf source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

# ng_ship(KIND PATH HOW SOURCE [OPTIONAL]) stages one file of the release.
#   KIND  program   installed by setup, and in the zip
#         tool      the keeper's tool: installed unless left out (/NOTOOLS), and in the zip
#         database  the sample database: setup places it only where no database
#                   is or where the one there is byte for byte a sample it
#                   shipped, and the uninstaller removes it only then
#         portable  in the zip only
#   PATH  where it goes, relative to the install folder (forward slashes)
#   HOW   copy, text (CRLF line ends) or template (configure_file, CRLF)
#   OPTIONAL: a SOURCE that does not exist leaves the file out.
macro(ng_ship kind path how source)
  if(EXISTS "${source}" OR NOT "${ARGN}" STREQUAL "OPTIONAL")
    get_filename_component(dir ${STAGE}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    if("${how}" STREQUAL "copy")
      file(COPY_FILE ${source} ${STAGE}/${path})
    elseif("${how}" STREQUAL "text")
      write_crlf(${source} ${STAGE}/${path})
    elseif("${how}" STREQUAL "template")
      configure_file(${source} ${STAGE}/${path}.lf @ONLY)
      write_crlf(${STAGE}/${path}.lf ${STAGE}/${path})
      file(REMOVE ${STAGE}/${path}.lf)
    else()
      message(FATAL_ERROR "stage.cmake: ${path}: no way to stage it: ${how}")
    endif()
    list(APPEND shipped_kinds ${kind})
    list(APPEND shipped_paths ${path})
  endif()
endmacro()

# The files of a release. To ship another file, add its line here: the setup,
# its uninstaller, the zip, scripts/release and the install tests follow.
ng_ship(program NamesGlossary.exe copy ${VIEWER})
ng_ship(program lin7m.hlp copy "${HELP}" OPTIONAL)
ng_ship(tool ngdb.exe copy ${NGDB_EXE})
ng_ship(tool ngdb.txt text ${GUIDE})
ng_ship(database Database/nmean.tre copy ${DB_DIR}/nmean.tre)
ng_ship(database Database/nmean.cor copy ${DB_DIR}/nmean.cor)
ng_ship(database Database/nmean.ext copy ${DB_DIR}/nmean.ext)
ng_ship(database Database/ngdb.id copy ${DB_DIR}/ngdb.id)
# Our license, the licenses of the code of others in the programs, and what
# changed from version to version (the finish page of the setup offers it).
ng_ship(program LICENSE.txt text ${SOURCE_DIR}/LICENSE)
ng_ship(program THIRD-PARTY-NOTICES.txt text ${SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
ng_ship(program CHANGELOG.txt text ${SOURCE_DIR}/CHANGELOG.md)
ng_ship(portable README.txt template ${TEMPLATES}/README.txt.in)
ng_ship(portable tamber.ini text ${TEMPLATES}/tamber.ini)

# The list, for the zip, scripts/release and the tests; the same for the setup.
set(list_text "")
set(nsh_text "; The files of this release (made by stage.cmake). Each NG_FOR_EACH_* macro\n")
string(APPEND nsh_text "; runs ACTION on its files: ACTION PATH DIR INDEX, where PATH is relative to\n")
string(APPEND nsh_text "; the install folder, DIR its folder part (empty or \\Name) and INDEX its\n")
string(APPEND nsh_text "; place in the list (NgPlacedINDEX is declared for it).\n")
set(sample_digests "")
foreach(kind program tool database)
  set(macro_${kind} "")
endforeach()
set(macro_all "")
list(LENGTH shipped_paths count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET shipped_kinds ${i} kind)
  list(GET shipped_paths ${i} path)
  file(SHA256 ${STAGE}/${path} digest)
  string(APPEND list_text "${kind} ${digest} ${path}\n")
  if(kind STREQUAL "portable")
    continue()
  endif()
  string(REPLACE "/" "\\" windows_path "${path}")
  get_filename_component(dir "${path}" DIRECTORY)
  if(dir)
    string(REPLACE "/" "\\" dir "\\${dir}")
  endif()
  set(call "  !insertmacro \${ACTION} \"${windows_path}\" \"${dir}\" ${i}\n")
  string(APPEND macro_${kind} "${call}")
  string(APPEND macro_all "${call}")
  string(APPEND nsh_text "Var NgPlaced${i}\n")
  if(kind STREQUAL "database")
    string(APPEND sample_digests "${digest}:")
  endif()
endforeach()
foreach(kind program tool database)
  string(TOUPPER ${kind} name)
  string(APPEND nsh_text "!macro NG_FOR_EACH_${name}_FILE ACTION\n${macro_${kind}}!macroend\n")
endforeach()
string(APPEND nsh_text "!macro NG_FOR_EACH_FILE ACTION\n${macro_all}!macroend\n")
string(APPEND nsh_text "; The SHA-256 of each file of the sample database, in the order above, each\n")
string(APPEND nsh_text "; followed by a colon.\n!define NG_SAMPLE_DIGESTS \"${sample_digests}\"\n")
get_filename_component(parent ${STAGE} DIRECTORY)
file(WRITE ${parent}/shipped.txt "${list_text}")
file(WRITE ${parent}/shipped.nsh "${nsh_text}")

# One fixed time and plain permissions for every file: 2026-01-01 00:00 UTC.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${STAGE}/*)
execute_process(COMMAND chmod -R u=rwX,go=rX ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND touch -d @1767225600 ${STAGE} ${staged} COMMAND_ERROR_IS_FATAL ANY)
