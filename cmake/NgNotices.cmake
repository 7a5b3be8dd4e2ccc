# Third-party notices: what each shipped program holds of others' code, checked
# against THIRD-PARTY-NOTICES.txt.
#
#   ng_header_only_component(<target> COMPONENT <name> PACKAGE <debian-package> PATHS <entries...>)
#
# makes the header-only library of Debian's <debian-package> visible to <target>
# (its <entries> of /usr/include, linked into a folder of the build tree: the
# MinGW builds must not search /usr/include, which holds glibc's headers) and
# records <name> as a component of every program that links <target>.
#
#   ng_shipped_program(<target> <program>)
#
# has the linker write a map of <target> and checks it after every link with
# cmake/NgNoticesCheck.cmake: every archive, object and shared library that the
# linker took from outside the build tree is a component by its Debian package
# (cmake/NgComponentRules.cmake), and so is every header-only component linked
# in; each needs its section in THIRD-PARTY-NOTICES.txt naming <program> (the
# name it ships under: NamesGlossary.exe, ngdb.exe, ngdb) with the version built.
# A program of the Debian package (NG_DEB_PACKAGE) takes no static copy of a
# library that Debian ships shared. A failure fails the build; the test
# notices_<program> runs the same check.
#
# Adding a component: a static library is one rule in NgComponentRules.cmake, a
# header-only one is its ng_header_only_component call; either way, plus its
# section in THIRD-PARTY-NOTICES.txt.

include(${CMAKE_CURRENT_LIST_DIR}/NgNoticesParse.cmake)

set(NG_NOTICES_FILE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
set(NG_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set(NG_HEADER_ONLY_INCLUDE ${CMAKE_BINARY_DIR}/header-only-include)
# The name that ngdb ships under in this build, as THIRD-PARTY-NOTICES.txt names it.
if(NG_WINDOWS)
  set(NG_NGDB_PROGRAM ngdb.exe)
else()
  set(NG_NGDB_PROGRAM ngdb)
endif()

function(ng_header_only_component target)
  cmake_parse_arguments(H "" "COMPONENT;PACKAGE" "PATHS" ${ARGN})
  file(MAKE_DIRECTORY ${NG_HEADER_ONLY_INCLUDE})
  foreach(entry IN LISTS H_PATHS)
    if(NOT EXISTS /usr/include/${entry})
      message(FATAL_ERROR "/usr/include/${entry} is missing: install ${H_PACKAGE}")
    endif()
    file(CREATE_LINK /usr/include/${entry} ${NG_HEADER_ONLY_INCLUDE}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} SYSTEM PUBLIC ${NG_HEADER_ONLY_INCLUDE})
  set_property(TARGET ${target} APPEND PROPERTY NG_HEADER_ONLY_COMPONENTS "${H_COMPONENT}::${H_PACKAGE}")
endfunction()

# The header-only components of <target> and of every target it links, in <out>.
function(ng_collect_header_only target out)
  set(seen ${ARGN})
  set(found)
  get_target_property(own ${target} NG_HEADER_ONLY_COMPONENTS)
  if(own)
    list(APPEND found ${own})
  endif()
  get_target_property(type ${target} TYPE)
  set(links)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    if(type STREQUAL "INTERFACE_LIBRARY" AND property STREQUAL "LINK_LIBRARIES")
      continue()
    endif()
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND links ${value})
    endif()
  endforeach()
  list(APPEND seen ${target})
  foreach(link IN LISTS links)
    if(TARGET ${link} AND NOT link IN_LIST seen)
      ng_collect_header_only(${link} more ${seen})
      list(APPEND found ${more})
      list(APPEND seen ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ng_shipped_program target program)
  set(map ${CMAKE_BINARY_DIR}/notices/${program}.map)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/notices)
  target_link_options(${target} PRIVATE "LINKER:-Map=${map}")
  # A changed notices file relinks the program, and so checks it again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${NG_NOTICES_FILE})
  ng_collect_header_only(${target} header_only)
  list(JOIN header_only "," header_only)
  set(args -DNG_PROGRAM=${program} -DNG_MAP=${map} -DNG_NOTICES=${NG_NOTICES_FILE}
           -DNG_BINARY_DIR=${CMAKE_BINARY_DIR} -DNG_HEADER_ONLY=${header_only})
  if(NG_DEB_PACKAGE)
    list(APPEND args -DNG_SHARED_ONLY=ON)  # the Debian package's programs
  endif()
  set(check ${PROJECT_SOURCE_DIR}/cmake/NgNoticesCheck.cmake)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${CMAKE_COMMAND} ${args} -P ${check} VERBATIM)
  add_test(NAME notices_${program} COMMAND ${CMAKE_COMMAND} ${args} -P ${check})
endfunction()

# The texts that `<program> --version --verbose` prints, as a C++ source in the
# build tree: LICENSE, and the sections of THIRD-PARTY-NOTICES.txt that list
# <program>, with a one-line summary of each component.
function(ng_notices_source program out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NG_NOTICES_FILE} ${NG_LICENSE_FILE})
  file(READ ${NG_LICENSE_FILE} license)
  ng_parse_notices(${NG_NOTICES_FILE})
  ng_notice_sections_of(${program} listing)
  set(notices "")
  set(summary "")
  foreach(s IN LISTS listing)
    string(APPEND notices "${NG_NOTICE_${s}_TEXT}")
    foreach(component IN LISTS NG_NOTICE_${s}_COMPONENTS)
      string(APPEND summary "  ${component} ${NG_NOTICE_${s}_VERSION} (${NG_NOTICE_${s}_LICENSE})\n")
    endforeach()
  endforeach()
  string(FIND "${license}${notices}" ")ng_text\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "LICENSE or THIRD-PARTY-NOTICES.txt holds the delimiter )ng_text\"")
  endif()
  set(content "// Made by CMake (ng_notices_source in cmake/NgNotices.cmake) from LICENSE and\n")
  string(APPEND content "// THIRD-PARTY-NOTICES.txt: the texts of ${program} --version --verbose.\n")
  string(APPEND content "#include \"tools/ngdb/commands/Notices.h\"\n\n")
  string(APPEND content "const char* const g_pszNoticesLicense = R\"ng_text(${license})ng_text\";\n\n")
  string(APPEND content "const char* const g_pszNoticesSummary = R\"ng_text(${summary})ng_text\";\n\n")
  string(APPEND content "const char* const g_pszNoticesText = R\"ng_text(${notices})ng_text\";\n")
  # Written only when it changed, so that a configure run does not rebuild it.
  file(WRITE ${out}.new "${content}")
  configure_file(${out}.new ${out} COPYONLY)
endfunction()
