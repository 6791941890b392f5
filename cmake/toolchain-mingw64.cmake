# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model,
# so std::thread and std::mutex work); tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OVG_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OVG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OVG_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${OVG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Through a script that keeps the prefix's system processes off CTest's pipe.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh")
