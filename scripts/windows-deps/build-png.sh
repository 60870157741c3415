#!/usr/bin/env bash
# libpng for Windows x64 as a static library, built against the mingw-w64
# zlib that Debian ships (libz-mingw-w64-dev); OpenCV links it into its
# imgcodecs DLL, so that folderfeed.exe writes contact sheets and saved
# images as PNG, as the Linux program does. Debian's OpenCV sources carry no
# bundled libpng, hence this build.
#   build-png.sh SOURCE_DIR BUILD_DIR PREFIX
set -euo pipefail
source="$1"
build="$2"
prefix="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
sysroot=/usr/x86_64-w64-mingw32

cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZLIB_INCLUDE_DIR="${sysroot}/include" \
    -DZLIB_LIBRARY="${sysroot}/lib/libz.a" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=ON >"${build}.configure.log" 2>&1 || {
    tail -40 "${build}.configure.log" >&2
    exit 1
}
cmake --build "$build" -j2 >/dev/null
cmake --install "$build" >/dev/null
