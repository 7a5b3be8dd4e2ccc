# Which third-party component a file that the linker takes belongs to, for the
# notices check (cmake/NgNoticesCheck.cmake): the rules, and their one reading
# (ng_match_rule, at the end). A rule is
#
#   "PACKAGE-REGEX::FILE-REGEX::COMPONENT"
#
# PACKAGE-REGEX matches the Debian package that owns the file (dpkg -S), FILE-REGEX
# the file's name; the first rule that matches both names the component, whose
# section in THIRD-PARTY-NOTICES.txt must list the program. COMPONENT "-" is part
# of the operating system that the program runs on and is not shipped with it (the
# Linux C library and Debian's shared zlib, which the Debian package depends on).
# A linked file that no rule matches fails the build: add a rule for its package
# and a section for its component. Header-only libraries are declared where they
# are made visible (ng_header_only_component in cmake/NgNotices.cmake).
set(NG_COMPONENT_RULES
  "^mingw-w64-(x86-64|i686)-dev$::^lib(win)?pthread\\.a$::winpthreads"
  "^mingw-w64-(x86-64|i686)-dev$::.::MinGW-w64 runtime"
  "^g\\+\\+-mingw-w64-.*$::^lib(std|sup)c\\+\\+\\.a$::libstdc++"
  "^gcc-mingw-w64-.*$::.::libgcc"
  "^lib(stdc\\+\\+-12-dev|stdc\\+\\+6)$::^libstdc\\+\\+\\.so.*::libstdc++"
  "^lib(gcc-12-dev|gcc-s1)$::^(libgcc(_s|_eh)?\\.(a|so).*|crt(begin|end)S?\\.o)$::libgcc"
  "^(zlib1g-dev|zlib1g)$::^libz\\.so.*::-"
  "^(zlib1g-dev|lib32z1-dev|libz-mingw-w64-dev)$::^libz\\.a$::zlib"
  "^libc6(-dev)?$::^(S?crt[1in]\\.o|libc_nonshared\\.a|lib(c|m|mvec)\\.so.*|ld-linux.*)$::-"
)

# The archives that a program of a Debian package may take members of: the C
# library's and the compiler's own static parts, which every link takes. Any
# other archive from outside the build tree in such a program (NG_SHARED_ONLY in
# cmake/NgNoticesCheck.cmake) is a copy of a library that Debian ships as a
# shared one, which Debian forbids ("PACKAGE-REGEX::FILE-REGEX").
set(NG_STATIC_IN_SHARED_ONLY
  "^libc6-dev$::^libc_nonshared\\.a$"
  "^libgcc-[0-9]+-dev$::^libgcc(_eh)?\\.a$"
)

# ng_match_rule(<rules> <package> <file-name> <out>): the first rule of the list
# named <rules> whose PACKAGE-REGEX matches <package> and whose FILE-REGEX
# matches <file-name>, as the list of its parts; empty when none does.
function(ng_match_rule rules package name out)
  foreach(rule IN LISTS ${rules})
    string(REPLACE "::" ";" parts "${rule}")
    list(GET parts 0 package_regex)
    list(GET parts 1 file_regex)
    if(package MATCHES "${package_regex}" AND name MATCHES "${file_regex}")
      set(${out} "${parts}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
