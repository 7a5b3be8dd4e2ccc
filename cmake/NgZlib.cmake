# zlib for a target, as each kind of build takes it from Debian:
#
#   ng_link_zlib(<target>)
#
# - the Windows programs: the static MinGW library (libz-mingw-w64-dev), so that
#   they need no DLL beside them; its notice ships with them.
# - the Debian package's ngdb (NG_DEB_PACKAGE): the shared libz.so.1 of zlib1g,
#   which the package then depends on, so that a security fix to Debian's zlib
#   reaches it (Debian forbids a copy of a library that it ships as a shared one).
# - the native and 32-bit builds: the static library (zlib1g-dev, lib32z1-dev),
#   which their statically linked ngdb needs.
# Each kind has a cache variable of its own: a build folder configured for one
# kind never keeps the other's library.
function(ng_link_zlib target)
  if(NG_WINDOWS)
    find_library(NG_ZLIB_LIBRARY NAMES libz.a REQUIRED)
    set(library ${NG_ZLIB_LIBRARY})
  elseif(NG_DEB_PACKAGE)
    find_library(NG_ZLIB_SHARED_LIBRARY NAMES libz.so REQUIRED)
    set(library ${NG_ZLIB_SHARED_LIBRARY})
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    find_library(NG_ZLIB_LIBRARY NAMES libz.a PATHS /usr/lib32 NO_DEFAULT_PATH REQUIRED)
    set(library ${NG_ZLIB_LIBRARY})
  else()
    find_library(NG_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
    set(library ${NG_ZLIB_LIBRARY})
  endif()
  target_link_libraries(${target} PRIVATE ${library})
endfunction()
