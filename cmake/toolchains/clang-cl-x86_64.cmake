# Builds for 64-bit Windows with the Microsoft C++ ABI, which Windows hosts (and every AAX host)
# are built with: Debian's clang in MSVC mode (clang-cl) and lld-link, Wine's C runtime and Windows
# headers, and the sysroot scripts/build-msvc-sysroot.sh makes (import libraries, the static
# start-up part of the C runtime, generated headers and libc++). Used by scripts/build-windows.sh.
#
#   PALVERO_MSVC_SYSROOT=<sysroot> cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/clang-cl-x86_64.cmake ...
#
# The sysroot comes from the environment, because CMake reads this file again, without the cache,
# for each compiler check.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(palvero_llvm_version 16)
set(CMAKE_C_COMPILER   clang-cl-${palvero_llvm_version})
set(CMAKE_CXX_COMPILER clang-cl-${palvero_llvm_version})
set(CMAKE_LINKER       lld-link-${palvero_llvm_version})
set(CMAKE_AR           llvm-lib-${palvero_llvm_version})
set(CMAKE_RC_COMPILER  llvm-rc-${palvero_llvm_version})
set(CMAKE_MT           llvm-mt-${palvero_llvm_version})
set(CMAKE_C_COMPILER_TARGET   x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

if(DEFINED ENV{PALVERO_MSVC_SYSROOT})
    set(palvero_msvc_sysroot "$ENV{PALVERO_MSVC_SYSROOT}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(palvero_msvc_sysroot "$ENV{XDG_CACHE_HOME}/palvero/msvc-sysroot")
else()
    set(palvero_msvc_sysroot "$ENV{HOME}/.cache/palvero/msvc-sysroot")
endif()
get_filename_component(palvero_msvc_shim "${CMAKE_CURRENT_LIST_DIR}/../../windows/sysroot" ABSOLUTE)
set(palvero_wine_include /usr/include/wine/wine)

# Include order: libc++; our wrappers of C runtime and SDK headers Wine lacks or gets wrong, then
# the headers generated from installed packages; Wine's C runtime; mingw-w64's Direct2D and
# DirectComposition headers (with the interface IDs clang-cl needs); Wine's Windows headers; and
# the spellings of file names the framework uses on a case-insensitive file system.
set(palvero_include_flags "")
if(NOT PALVERO_MSVC_NO_LIBCXX)
    string(APPEND palvero_include_flags "/clang:-isystem${palvero_msvc_sysroot}/include/c++/v1 ")
endif()
string(APPEND palvero_include_flags
    "/imsvc${palvero_msvc_shim}/include "
    "/imsvc${palvero_msvc_sysroot}/include/generated "
    "/imsvc${palvero_wine_include}/msvcrt "
    "/imsvc${palvero_msvc_sysroot}/include/mingw-overlay "
    "/imsvc${palvero_wine_include}/windows "
    "/imsvc${palvero_msvc_sysroot}/include/case")

# /X: no include folders from the environment; the UCRT's declarations; WCHAR as wchar_t.
set(palvero_common_flags "/X -fms-compatibility-version=19.38 ${palvero_include_flags} -D_UCRT -DWINE_UNICODE_NATIVE")
set(CMAKE_C_FLAGS_INIT   "${palvero_common_flags}")
set(CMAKE_CXX_FLAGS_INIT "${palvero_common_flags} /EHsc /Zc:__cplusplus")
set(CMAKE_RC_FLAGS_INIT  "/I${palvero_wine_include}/windows /I${palvero_wine_include}/msvcrt")
foreach(kind IN ITEMS EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "/libpath:${palvero_msvc_sysroot}/lib")
endforeach()

set(CMAKE_FIND_ROOT_PATH "${palvero_msvc_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
