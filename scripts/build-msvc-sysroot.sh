#!/usr/bin/env bash
# Makes the sysroot the Windows build compiles and links against with clang in MSVC mode
# (cmake/toolchains/clang-cl-x86_64.cmake), from Debian packages alone, into a cache folder:
#   lib/               import libraries under the names MSVC code asks for: mingw-w64's, which list
#                      what real Windows DLLs export, for the system DLLs; Wine's for the C runtime
#                      (ucrtbase, vcruntime140) and an msvcp140 one with only the exception_ptr
#                      functions; msvcrt.lib, the static start-up pieces of the C runtime
#                      (windows/sysroot/src); dxguid.lib with the GUIDs Wine lacks
#   include/generated, include/mingw-overlay, include/case
#                      headers made from the installed packages (windows/sysroot/generate)
#   include/c++/v1     libc++ 16, built static for the MSVC ABI from Debian's llvm-toolchain-16
#                      source package
# The source comes through `apt-get source` with a private source list made from this machine's
# own apt configuration (each Debian `deb` entry of this release turned into `deb-src`), so no
# archive address is written anywhere in the repository.
#
#   scripts/build-msvc-sysroot.sh [SYSROOT]
#
# SYSROOT defaults to $PALVERO_MSVC_SYSROOT or ~/.cache/palvero/msvc-sysroot. Nothing is done when
# SYSROOT was made from the same windows/sysroot sources and this script; otherwise it is made
# again (libc++'s source is kept beside it and fetched only once).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

sysroot=${1:-${PALVERO_MSVC_SYSROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/palvero/msvc-sysroot}}
jobs=${JOBS:-$(nproc)}
llvm_version=16

# What the sysroot is made from: when none of it changed, the sysroot is current.
inputs_hash=$( (cat "$0"; find windows/sysroot cmake/toolchains/clang-cl-x86_64.cmake -type f | LC_ALL=C sort | xargs cat) | sha256sum | cut -d' ' -f1)
if [ -f "$sysroot/.made-from" ] && [ "$(cat "$sysroot/.made-from")" = "$inputs_hash" ]; then
    echo "MSVC-ABI sysroot already current in $sysroot"
    exit 0
fi

for tool in clang-$llvm_version clang-cl-$llvm_version lld-link-$llvm_version llvm-lib-$llvm_version \
            llvm-dlltool-$llvm_version llvm-objdump-$llvm_version llvm-ar-$llvm_version ninja python3; do
    command -v "$tool" > /dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

wine_libs=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
mingw_libs=/usr/x86_64-w64-mingw32/lib
[ -d "$wine_libs" ] || { echo "missing $wine_libs (package libwine-dev)" >&2; exit 1; }
[ -d "$mingw_libs" ] || { echo "missing $mingw_libs (package mingw-w64-x86-64-dev)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
llvm_source_root="$(dirname "$sysroot")/llvm-toolchain-$llvm_version-source"

fetch_llvm_source() {
    # A private apt configuration holding only source entries.
    . /etc/os-release
    codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
    apt_dir="$work/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
    : > "$apt_dir/sources.list"
    
    # One-line format: "deb [options] URI SUITE COMPONENT..." for this release's suites.
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        awk -v codename="$codename" '
            $1 == "deb" {
                suite = ($2 ~ /^\[/) ? "" : $3
                for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { suite = $(i + 2); break }
                if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
            }' "$list" >> "$apt_dir/sources.list"
    done
    
    # deb822 format: stanzas with "Types: deb" whose suites belong to this release.
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        awk -v codename="$codename" '
            function flush() {
                if (stanza != "" && isdeb && ours && enabled) { printf "%s\n", stanza }
                stanza = ""; isdeb = 0; ours = 0; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]*#/ { next }
            /^Types:/ {
                for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1
                stanza = stanza "Types: deb-src\n"; next
            }
            /^Suites:/ {
                for (i = 2; i <= NF; i++) if ($i == codename || index($i, codename "-") == 1) ours = 1
            }
            /^Enabled:/ { if (tolower($2) == "no") enabled = 0 }
            { stanza = stanza $0 "\n" }
            END { flush() }' "$sources" > "$apt_dir/parts/$(basename "$sources")"
    done
    
    if ! grep -q . "$apt_dir/sources.list" "$apt_dir"/parts/* 2>/dev/null; then
        echo "no apt source entries for $codename found in /etc/apt" >&2
        exit 1
    fi
    
    apt_options=(
        -o Dir::Etc::SourceList="$apt_dir/sources.list"
        -o Dir::Etc::SourceParts="$apt_dir/parts"
        -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir/cache"
        -o Debug::NoLocking=1
        -o APT::Sandbox::User="$(id -un)"
    )
    apt-get "${apt_options[@]}" -qq update

    apt-get "${apt_options[@]}" -qq update
    local version
    for version in $(apt-cache "${apt_options[@]}" showsrc llvm-toolchain-$llvm_version | awk '/^Version:/ { print $2 }' | sort -u -r -V); do
        if (cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only "llvm-toolchain-$llvm_version=$version" > "$work/source.log" 2>&1); then
            echo "using llvm-toolchain-$llvm_version $version"
            break
        fi
    done
    local tarball
    tarball=$(find "$work" -maxdepth 1 -name "llvm-toolchain-${llvm_version}_*.orig.tar.*" | head -n 1)
    if [ -z "$tarball" ]; then
        echo "could not fetch the source of llvm-toolchain-$llvm_version:" >&2
        cat "$work/source.log" >&2
        return 1
    fi
    # Only what building libc++ reads, a few MB of the archive.
    local top
    top=$(basename "$tarball")
    top=${top%.orig.tar.*}
    rm -rf "$llvm_source_root.partial"
    mkdir -p "$llvm_source_root.partial"
    tar -xf "$tarball" -C "$llvm_source_root.partial" --strip-components=1 \
        "$top/libcxx" "$top/libcxxabi" "$top/runtimes" "$top/cmake" "$top/llvm/cmake"
    mv "$llvm_source_root.partial" "$llvm_source_root"
}

[ -d "$llvm_source_root/libcxx" ] || fetch_llvm_source

# Made beside the old one and swapped in at the end, so that a build using the old one meanwhile
# never sees half a sysroot.
final_sysroot=$sysroot
sysroot="$final_sysroot.partial"
rm -rf "$sysroot"
mkdir -p "$sysroot/lib" "$sysroot/include"
lib="$sysroot/lib"

# --- import libraries under MSVC's names ----------------------------------------------------------
# mingw-w64's are made from real Windows' export lists; Wine's kernel32 and others export functions
# real Windows lacks, and a DLL linked against those loads under Wine only. The C runtime's come
# from Wine, as mingw-w64 has no vcruntime140 one that matches the UCRT headers used here.
for archive in "$wine_libs"/lib*.a; do
    base=$(basename "$archive" .a)
    name=${base#lib}
    case $base in
        libucrtbase|libvcruntime140|libmsvcrt*|libmsvcr*|libmsvcp*|libdxguid|libstrmiids|libwinecrt0)
            ln -sf "$archive" "$lib/$name.lib" ;;
        *)
            if [ -e "$mingw_libs/$base.a" ]; then ln -sf "$mingw_libs/$base.a" "$lib/$name.lib"; else ln -sf "$archive" "$lib/$name.lib"; fi ;;
    esac
done
ln -sf "$mingw_libs/libuuid.a" "$lib/uuid.lib"
rm -f "$lib/msvcrt.lib" "$lib/msvcrtd.lib" "$lib/ucrt.lib"
# ucrt.lib without Wine's own program start-up objects (msvcrt.lib below has ours).
cp "$wine_libs/libucrtbase.a" "$lib/ucrt.lib"
llvm-ar-$llvm_version d "$lib/ucrt.lib" crt_gccmain.o crt_main.o crt_winmain.o crt_wmain.o crt_wwinmain.o
# ...and without strnlen and wcstold, which msvcrt.lib links in (windows/sysroot/src/crt_strings.c
# says why).
for function in strnlen wcstold; do
    member=$(llvm-nm-$llvm_version -A "$lib/ucrt.lib" 2>/dev/null | awk -v symbol="__imp_$function" '$NF == symbol { split($1, parts, ":"); print parts[2] }')
    [ -n "$member" ] || { echo "no $function in Wine's ucrtbase import library" >&2; exit 1; }
    llvm-ar-$llvm_version d "$lib/ucrt.lib" "$member"
done
ln -sf "$wine_libs/libvcruntime140.a" "$lib/vcruntime.lib"
for name in msvcrtd libcmt libcmtd; do ln -sf msvcrt.lib "$lib/$name.lib"; done
for name in ucrtd libucrt libucrtd; do ln -sf ucrt.lib "$lib/$name.lib"; done
for name in vcruntimed libvcruntime libvcruntimed; do ln -sf vcruntime.lib "$lib/$name.lib"; done

# msvcp140: only the exception_ptr functions libc++ calls (Wine's import library leaves out every
# C++-mangled name).
{
    echo "LIBRARY msvcp140.dll"
    echo "EXPORTS"
    llvm-objdump-$llvm_version -p "$wine_libs/msvcp140.dll" | sed -n '/Export Table/,$p' \
        | awk '$1 ~ /^[0-9]+$/ && NF == 3 { print $3 }' | grep -E '^\?__ExceptionPtr'
} > "$work/msvcp140_eptr.def"
llvm-dlltool-$llvm_version -m i386:x86-64 -d "$work/msvcp140_eptr.def" -l "$lib/msvcp140_eptr.lib"

# dcomp: a system DLL of Windows 8 and later, with no import library in either package.
printf 'LIBRARY dcomp.dll\nEXPORTS\nDCompositionCreateDevice\nDCompositionCreateDevice2\nDCompositionCreateDevice3\nDCompositionCreateSurfaceHandle\n' > "$work/dcomp.def"
llvm-dlltool-$llvm_version -m i386:x86-64 -d "$work/dcomp.def" -l "$lib/dcomp.lib"

# Libraries MSVC code names in #pragma comment(lib) that have nothing to give here.
echo "" > "$work/empty.c"
clang-$llvm_version --target=x86_64-pc-windows-msvc -c "$work/empty.c" -o "$work/empty.obj"
rm -f "$lib/oldnames.lib"
llvm-lib-$llvm_version /out:"$lib/oldnames.lib" "$work/empty.obj"
for name in comsuppw comsuppwd comsupp comsuppd; do cp "$lib/oldnames.lib" "$lib/$name.lib"; done
rm -f "$lib/vfw32.lib"
llvm-lib-$llvm_version /out:"$lib/vfw32.lib" "$mingw_libs/libmsvfw32.a" "$mingw_libs/libavifil32.a" "$mingw_libs/libavicap32.a"
# The spellings the framework's #pragma comment(lib) uses (the file system here is case-sensitive).
for pair in Dwrite:dwrite D2d1:d2d1 DXGI:dxgi D3D11:d3d11 DComp:dcomp Dbghelp:dbghelp DbgHelp:dbghelp \
            Shell32:shell32 Strmiids:strmiids GlU32.Lib:glu32 OpenGL32.Lib:opengl32; do
    spelling=${pair%%:*}
    case $spelling in *.Lib) ;; *) spelling=$spelling.lib ;; esac
    ln -sf "${pair#*:}.lib" "$lib/$spelling"
done

# --- generated headers -------------------------------------------------------------------------
python3 windows/sysroot/generate/mingw_overlay.py "$sysroot/include/mingw-overlay" \
    d2d1.h d2d1_1.h d2d1helper.h d2d1_1helper.h d2d1effects.h d2d1effecthelpers.h dcomp.h dcomptypes.h dcompanimation.h
mkdir -p "$sysroot/include/generated"
python3 windows/sysroot/generate/uiautomation.py "$sysroot/include/generated"
python3 windows/sysroot/generate/unknwn.py "$sysroot/include/generated"
mkdir -p "$sysroot/include/case"
ln -sf /usr/include/wine/wine/windows/dbghelp.h "$sysroot/include/case/Dbghelp.h"

# --- the static start-up part of the C runtime (msvcrt.lib) and dxguid.lib ------------------------
resource_dir=$(clang-$llvm_version -print-resource-dir)
c_flags=(--target=x86_64-pc-windows-msvc -fms-compatibility-version=19.38 -D_MT -D_DLL
    -Xclang --dependent-lib=msvcrt -Xclang --dependent-lib=oldnames -nostdinc
    -isystem "$resource_dir/include" -isystem /usr/include/wine/wine/msvcrt -isystem /usr/include/wine/wine/windows
    -D_UCRT -DWINVER=0x0A00 -D_WIN32_WINNT=0x0A00 -O2 -g -gcodeview)
cxx_flags=(-isystem "$repo/windows/sysroot/include" "${c_flags[@]}" -std=c++17 -fexceptions -fcxx-exceptions)
mkdir -p "$work/crt"
for source in windows/sysroot/src/*.c; do
    clang-$llvm_version "${c_flags[@]}" -c "$source" -o "$work/crt/$(basename "$source" .c).obj"
done
for source in windows/sysroot/src/*.S; do
    clang-$llvm_version --target=x86_64-pc-windows-msvc -c "$source" -o "$work/crt/$(basename "$source" .S).obj"
done
for source in windows/sysroot/src/*.cpp; do
    clang++-$llvm_version "${cxx_flags[@]}" -c "$source" -o "$work/crt/$(basename "$source" .cpp).obj"
done
llvm-lib-$llvm_version /out:"$lib/msvcrt.lib" $(ls "$work"/crt/*.obj | grep -v '/guids.obj$')
llvm-lib-$llvm_version /out:"$lib/dxguid.lib" "$wine_libs/libdxguid.a" "$work/crt/guids.obj"

# --- libc++: static, on the vcruntime ABI, Win32 threads ------------------------------------------
PALVERO_MSVC_SYSROOT="$sysroot" cmake -G Ninja -S "$llvm_source_root/runtimes" -B "$work/libcxx" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/clang-cl-x86_64.cmake" -DPALVERO_MSVC_NO_LIBCXX=ON \
    -DCMAKE_BUILD_TYPE=Release -DLLVM_ENABLE_RUNTIMES=libcxx -DLIBCXX_CXX_ABI=vcruntime \
    -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXX_ENABLE_STATIC=ON -DLIBCXX_INCLUDE_TESTS=OFF \
    -DLIBCXX_INCLUDE_BENCHMARKS=OFF -DLLVM_INCLUDE_TESTS=OFF -DLIBCXX_HAS_WIN32_THREAD_API=ON \
    -DCMAKE_INSTALL_PREFIX="$sysroot" > "$work/libcxx-configure.log" || { cat "$work/libcxx-configure.log" >&2; exit 1; }
ninja -C "$work/libcxx" -j "$jobs" > "$work/libcxx-build.log" || { tail -50 "$work/libcxx-build.log" >&2; exit 1; }
ninja -C "$work/libcxx" install > /dev/null

echo "$inputs_hash" > "$sysroot/.made-from"
rm -rf "$final_sysroot.old"
if [ -d "$final_sysroot" ]; then mv "$final_sysroot" "$final_sysroot.old"; fi
mv "$sysroot" "$final_sysroot"
rm -rf "$final_sysroot.old"
echo "MSVC-ABI sysroot made in $final_sysroot"
