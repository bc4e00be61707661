# What both MinGW-w64 toolchain files share; each sets TARVO_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then includes this.
# The compilers with the POSIX thread model: the library's threads need
# std::thread and std::mutex, which gcc 12's win32 model lacks.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TARVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVO_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${TARVO_MINGW_TRIPLET}-dlltool)

# Libraries and headers from the target's own tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
