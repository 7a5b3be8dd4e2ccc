# Shared part of the two MinGW-w64 toolchain files; NG_MINGW_TRIPLE names the target.
# Debian ships a "-posix" and a "-win32" threading flavour; the posix one gives
# std::thread and friends, which GoogleTest uses.
find_program(CMAKE_C_COMPILER NAMES ${NG_MINGW_TRIPLE}-gcc-posix ${NG_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${NG_MINGW_TRIPLE}-g++-posix ${NG_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NG_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${NG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
