# Cross-compiles for 32-bit Windows with mingw-w64's posix-thread compilers,
# so that std::thread and std::mutex are available.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZYN_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${ZYN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZYN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZYN_TRIPLE}-windres)
set(CMAKE_AR           /usr/bin/${ZYN_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${ZYN_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${ZYN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
