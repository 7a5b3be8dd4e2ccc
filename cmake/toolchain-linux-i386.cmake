# 32-bit Linux (i386) with the host's g++ and Debian's g++-multilib: programs linked
# statically with -m32, so that they run here under qemu-user's qemu-i386, which is
# CTest's emulator for them (and the build's, for the commands that run our own
# programs). The engine, the settings and ngdb then run with a 4-byte size_t and
# 4-byte pointers, as they do in the 32-bit viewer.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
find_program(CMAKE_C_COMPILER NAMES gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
find_program(NG_QEMU_I386 NAMES qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NG_QEMU_I386})
# GoogleTest is built from Debian's sources (/usr/src/googletest): the packaged
# libraries are 64-bit.
set(NG_GTEST_FROM_SOURCE ON)
