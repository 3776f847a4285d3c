#!/usr/bin/env bash
# Builds static libpng and libjpeg for 64-bit Windows (MinGW-w64) from Debian's own source
# packages, for the Windows build of the plug-ins (Debian's JUCE leaves these libraries out and no
# MinGW package provides them). The sources come through `apt-get source` with a private source
# list made from this machine's own apt configuration (each Debian `deb` entry of this release
# turned into `deb-src`), so no archive address is written anywhere in the repository.
#
#   scripts/build-mingw-deps.sh [PREFIX]
#
# PREFIX defaults to $PALVERO_MINGW_DEPS or ~/.cache/palvero/mingw-w64-deps. Nothing is done when
# PREFIX already holds the libraries; delete it to rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

prefix=${1:-${PALVERO_MINGW_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/palvero/mingw-w64-deps}}
toolchain="$repo/cmake/toolchains/mingw-w64-x86_64.cmake"
jobs=${JOBS:-$(nproc)}

if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpegint.h" ]; then
    echo "static libpng/libjpeg for MinGW-w64 already in $prefix"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- a private apt configuration holding only source entries ------------------------------------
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

# Newest version first; an older one when a pool does not serve the newest (some mirrors carry
# the security suite's binaries but not its sources). The libraries only decode the plug-in's own
# embedded images.
fetch_source() {
    local package=$1 version
    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -u -r -V); do
        if (cd "$work" && apt-get "${apt_options[@]}" -qq source "$package=$version" > "$work/source-$package.log" 2>&1); then
            echo "using $package $version"
            return 0
        fi
    done
    echo "could not fetch the source of $package:" >&2
    cat "$work/source-$package.log" >&2
    return 1
}
fetch_source libjpeg-turbo
fetch_source libpng1.6

jpeg_src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
png_src=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
[ -n "$jpeg_src" ] && [ -n "$png_src" ] || { echo "source packages not unpacked (is dpkg-dev installed?)" >&2; exit 1; }

zlib_archive=/usr/x86_64-w64-mingw32/lib/libz.a
[ -f "$zlib_archive" ] || { echo "missing $zlib_archive (package libz-mingw-w64-dev)" >&2; exit 1; }

# --- libjpeg-turbo: static, portable C code only -------------------------------------------------
cmake -S "$jpeg_src" -B "$work/jpeg-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF > "$work/jpeg-configure.log"
cmake --build "$work/jpeg-build" -j "$jobs" --target jpeg-static > "$work/jpeg-build.log"
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$work/jpeg-build/jconfig.h" "$prefix/include/"

# JUCE's JPEG reader compiles with JPEG_INTERNALS, which pulls in jpegint.h.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

# The Windows jconfig.h skips its `boolean` typedef once <rpcndr.h> has been read, but JUCE
# includes jpeglib.h inside a namespace of its own, where the type must be declared again.
sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* boolean is declared in every scope that includes jpeglib.h */|' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" || { echo "unexpected jconfig.h layout" >&2; exit 1; }

# --- libpng: static, against MinGW's static zlib ---------------------------------------------------
cmake -S "$png_src" -B "$work/png-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$zlib_archive" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include > "$work/png-configure.log"
cmake --build "$work/png-build" -j "$jobs" --target png_static > "$work/png-build.log"
cp "$work/png-build/libpng16.a" "$prefix/lib/libpng16.a"
cp "$png_src/png.h" "$png_src/pngconf.h" "$work/png-build/pnglibconf.h" "$prefix/include/"

echo "static libpng/libjpeg for MinGW-w64 installed in $prefix"
