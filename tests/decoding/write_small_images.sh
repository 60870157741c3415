#!/usr/bin/env bash
# Writes small image files as programs other than OpenCV write them, into
# DIR: the BMP headers and TIFF layouts that decide where the pixel data
# lies (ImageMagick: BMP core, info and v5 headers, palettes; tifffile:
# strips, tiles, planes apart, big-endian, BigTIFF, compressed, two pages;
# libtiff's tiffcp: its own strips). Small, so that a test can make them in
# a second.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"

# Debian's ImageMagick 6; a plain "convert" on the PATH may be something else.
magick=$(command -v convert-im6.q16 || true)
for tool in "$magick" tiffcp /usr/bin/python3; do
    if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
        echo "write_small_images: missing ${tool:-convert-im6.q16} (Debian: imagemagick libtiff-tools python3-tifffile)" >&2
        exit 1
    fi
done

im() { "$magick" -size 67x45 gradient:black-orange "$@"; }
im -colorspace Gray -type Grayscale BMP3:magick_grey8.bmp
im -colors 16 -type Palette BMP3:magick_palette4.bmp
im -type TrueColor BMP3:magick_rgb24.bmp
im -type TrueColor BMP2:magick_rgb24_core_header.bmp
im -alpha set -type TrueColorAlpha BMP:magick_rgba32_v5_header.bmp
im -colorspace Gray -type Bilevel BMP3:magick_bilevel.bmp

/usr/bin/python3 - <<'PY'
import numpy as np
import tifffile

rng = np.random.default_rng(7)
h, w = 45, 67
grey16 = rng.integers(0, 65536, (h, w), dtype=np.uint16)
rgb8 = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
tifffile.imwrite('tifffile_grey16_strips.tiff', grey16, rowsperstrip=8)
tifffile.imwrite('tifffile_grey16_big_endian.tiff', grey16, byteorder='>')
tifffile.imwrite('tifffile_grey16_bigtiff.tiff', grey16, bigtiff=True)
tifffile.imwrite('tifffile_grey16_deflate.tiff', grey16, compression='zlib')
tifffile.imwrite('tifffile_rgb8_tiles.tiff', rgb8, tile=(16, 16))
tifffile.imwrite('tifffile_rgb8_planes_apart.tiff', np.moveaxis(rgb8, 2, 0), photometric='rgb',
                 planarconfig='separate')
tifffile.imwrite('tifffile_two_pages.tiff', np.stack([grey16, grey16[::-1]]))
PY
tiffcp -c none -r 4 tifffile_grey16_strips.tiff tiffcp_grey16_strips.tiff
