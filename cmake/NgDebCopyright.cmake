# The copyright file of the Debian package of a program, in Debian's
# machine-readable form, made from LICENSE and the sections of
# THIRD-PARTY-NOTICES.txt that list the program; and the check of such a file
# against the notices:
#
#   cmake -DNG_PROGRAM=ngdb -DNG_NOTICES=THIRD-PARTY-NOTICES.txt -DNG_LICENSE=LICENSE
#         -DNG_WRITE=<copyright> -P cmake/NgDebCopyright.cmake
#   cmake -DNG_PROGRAM=ngdb -DNG_NOTICES=THIRD-PARTY-NOTICES.txt -DNG_CHECK=<copyright>
#         [-DNG_CHECK_NAME=<what to call it>] -P cmake/NgDebCopyright.cmake
#
# A section becomes one Files paragraph: its components as third-party/<component>/*
# (their code comes into the program from Debian's packages at build time, not
# from files of these sources), its "Copyright:" lines, its license under its
# Debian short name with the section's text, and a Comment that names each
# component with its version. The check wants each component of a section that
# lists the program named with its version in a Comment, and no component of
# another section named there. Either fails (exit code 1) with one line per fault.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/NgNoticesParse.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/NgScriptFaults.cmake)

# The Debian short name of each license that the notices name by its SPDX
# identifier where the two differ: "SPDX|DEBIAN|COMMON". COMMON is the file of
# /usr/share/common-licenses that holds the license's text; the section's copy of
# that text is left out from the line that is its title, and the file is named
# instead (Debian's policy, and lintian's copyright-file-contains-full-gpl-license).
# A license without a line here keeps its name, which then may not hold a space.
set(NG_DEB_LICENSES
  "MIT|Expat|"
  "BSD-2-Clause|BSD-2-clause|"
  "BSD-3-Clause|BSD-3-clause|"
  "Apache-2.0|Apache-2.0|Apache-2.0|Apache License"
  "GPL-3.0-or-later WITH GCC-exception-3.1|GPL-3+ with GCC-exception-3.1 exception|GPL-3|GNU GENERAL PUBLIC LICENSE"
)

ng_script_require(copyright VARS NG_PROGRAM NG_NOTICES FILES NG_NOTICES)
ng_parse_notices("${NG_NOTICES}")
set(faults "${NG_NOTICE_FAULTS}")
ng_notice_sections_of("${NG_PROGRAM}" listing)

# <text> as the value of a field: its words in lines of at most 79 characters,
# each after the first indented by one space (<text> holds no ';': a list of words).
function(ng_deb_wrap text out)
  string(REGEX MATCHALL "[^ \n]+" words "${text}")
  set(wrapped "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 78)
      string(APPEND wrapped "${line}\n")
      set(line " ${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${wrapped}${line}\n" PARENT_SCOPE)
endfunction()

# "libstdc++ 12.2.0, libgcc 12.2.0": the components of section <s> with their version.
function(ng_deb_named s out)
  set(named)
  foreach(component IN LISTS NG_NOTICE_${s}_COMPONENTS)
    list(APPEND named "${component} ${NG_NOTICE_${s}_VERSION}")
  endforeach()
  list(JOIN named ", " named)
  set(${out} "${named}" PARENT_SCOPE)
endfunction()

# A text as the continuation lines of a field: each line after one space, an
# empty line as " .", no trailing blanks, no empty lines at either end.
function(ng_deb_field_text text out)
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "[ \t\n]+$" "" text "${text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")  # a second pass: runs of empty lines
  set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

# The Debian name of <license> in <out_name>, and in <out_text> <text> as the
# copyright file gives it (the common license's copy replaced by its file's name).
function(ng_deb_license license text what out_name out_text)
  set(name "${license}")
  set(common "")
  set(title "")
  foreach(entry IN LISTS NG_DEB_LICENSES)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 spdx)
    if(spdx STREQUAL license)
      list(GET parts 1 name)
      list(GET parts 2 common)
      list(LENGTH parts n)
      if(n GREATER 3)
        list(GET parts 3 title)
      endif()
      break()
    endif()
  endforeach()
  if(name MATCHES " " AND NOT name MATCHES "^[^ ]+ with [^ ]+ exception$")
    set(name "")
    ng_fault("${NG_NOTICES}: the license '${license}' of ${what} has no Debian short name: add it to NG_DEB_LICENSES in cmake/NgDebCopyright.cmake")
    set(faults "${faults}" PARENT_SCOPE)
  endif()
  if(common)
    string(REGEX MATCH "(^|\n)[ \t]*${title}[ \t]*\n" found "${text}")
    if(found)
      string(FIND "${text}" "${found}" at)
      string(SUBSTRING "${text}" 0 ${at} text)
    endif()
    string(REGEX REPLACE "[ \t\n]+$" "" text "${text}")
    string(APPEND text "\n\nOn Debian systems, the complete text of ${common} is in\n\"/usr/share/common-licenses/${common}\".\n")
  endif()
  set(${out_name} "${name}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED NG_WRITE)
  ng_script_require(copyright FILES NG_LICENSE)
  # LICENSE: the license's name, then "Copyright (c) YEAR HOLDER", then its text.
  file(READ "${NG_LICENSE}" license_text)
  if(NOT license_text MATCHES "^([^\n]+) License\n\nCopyright \\([cC]\\) ([^\n]+)\n(.*)$")
    message(FATAL_ERROR "copyright: ${NG_LICENSE} does not begin with 'NAME License', an empty line and 'Copyright (c) ...'")
  endif()
  set(own_holder "${CMAKE_MATCH_2}")
  set(own_text "${CMAKE_MATCH_3}")
  ng_deb_license("${CMAKE_MATCH_1}" "${own_text}" "${NG_LICENSE}" own_license own_text)
  ng_deb_field_text("${own_text}" own_text)

  set(held)
  set(paragraphs "")
  foreach(s IN LISTS listing)
    set(files)
    foreach(component IN LISTS NG_NOTICE_${s}_COMPONENTS)
      list(APPEND files "third-party/${component}/*")
      list(APPEND held "${component}")
    endforeach()
    list(JOIN files " " files)
    string(REGEX REPLACE "\n$" "" holders "${NG_NOTICE_${s}_COPYRIGHT}")
    string(REPLACE "\n" "\n " holders "${holders}")
    ng_deb_named(${s} named)
    ng_deb_license("${NG_NOTICE_${s}_LICENSE}" "${NG_NOTICE_${s}_BODY}" "${NG_NOTICE_${s}_COMPONENTS}" name text)
    ng_deb_field_text("${text}" text)
    string(APPEND paragraphs "\nFiles: ${files}\nCopyright: ${holders}\nComment: ${named}, in ${NG_PROGRAM}\n")
    string(APPEND paragraphs "License: ${name}\n${text}")
  endforeach()
  list(POP_BACK held last)
  list(JOIN held ", " held)
  if(held)
    set(held "${held} and ${last}")
  else()
    set(held "${last}")
  endif()
  ng_deb_wrap("Comment: Made from LICENSE and THIRD-PARTY-NOTICES.txt of the sources of Names Glossary. \
Besides its own code, ${NG_PROGRAM} holds code of ${held}, which its build takes from Debian's packages. \
The Files field of each names it as third-party/<component>/. \
The command \"${NG_PROGRAM} --version --verbose\" prints the same licenses." comment)

  set(content "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  string(APPEND content "Upstream-Name: Names Glossary\n")
  string(APPEND content "${comment}")
  string(APPEND content "\nFiles: *\nCopyright: ${own_holder}\nLicense: ${own_license}\n${own_text}")
  string(APPEND content "${paragraphs}")
  if(NOT faults)
    file(WRITE "${NG_WRITE}" "${content}")
  endif()
elseif(DEFINED NG_CHECK)
  if(NOT DEFINED NG_CHECK_NAME)
    set(NG_CHECK_NAME "${NG_CHECK}")
  endif()
  ng_script_require(copyright FILES NG_CHECK)
  # The Comment fields, each whole with its continuation lines, joined on one line.
  file(READ "${NG_CHECK}" copyright)
  string(REGEX MATCHALL "(^|\n)Comment:[^\n]*(\n [^\n]*)*" comments "${copyright}")
  string(REGEX REPLACE "\n +" " " comments "${comments}")
  set(comments " ${comments} ")
  string(REGEX REPLACE "[,;:()]" " " comments "${comments}")
  foreach(s IN LISTS NG_NOTICE_SECTIONS)
    foreach(component IN LISTS NG_NOTICE_${s}_COMPONENTS)
      if(s IN_LIST listing)
        string(FIND "${comments}" " ${component} ${NG_NOTICE_${s}_VERSION} " at)
        if(at EQUAL -1)
          ng_fault("${NG_CHECK_NAME} does not name ${component} ${NG_NOTICE_${s}_VERSION}, which ${NG_NOTICES} gives for ${NG_PROGRAM}: make the copyright file from the notices (cmake/NgDebCopyright.cmake with NG_WRITE, as scripts/deb/make-deb does)")
        endif()
      else()
        string(FIND "${comments}" " ${component} " at)
        if(NOT at EQUAL -1)
          ng_fault("${NG_CHECK_NAME} names ${component}, whose section in ${NG_NOTICES} does not list ${NG_PROGRAM}: make the copyright file from the notices (cmake/NgDebCopyright.cmake with NG_WRITE), or list ${NG_PROGRAM} in that section if it holds ${component}")
        endif()
      endif()
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "copyright: set NG_WRITE or NG_CHECK")
endif()

ng_end_faults(copyright "${NG_PROGRAM}")
