# Cross-building for 64-bit Windows on Debian with MinGW-w64 (the posix thread model, which
# std::thread needs). Every program is linked statically: no DLL goes beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CADRELO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CADRELO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CADRELO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CADRELO_MINGW_PREFIX}-windres)

# Libraries, headers and packages come from the cross prefix and from CADRELO_WINDOWS_DEPS, the
# prefix where the build script installs what it cross-builds; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CADRELO_MINGW_PREFIX})
if(CADRELO_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CADRELO_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CADRELO_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
