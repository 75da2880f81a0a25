# Cross-compiles for 64-bit Windows with Debian's mingw-w64 and runs what it builds under
# Wine. The POSIX thread model is the one whose C++ library has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVELA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVELA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVELA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVELA_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CORVELA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
