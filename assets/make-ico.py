#!/usr/bin/env python3
"""Writes a one-image, 24-bit BMP Windows icon from raw RGB pixels.

ImageMagick 6 only writes 32-bit icons; the window's icon has no alpha, so
this writes the plain 24-bit form by hand.

Usage: make-ico.py WIDTH HEIGHT OUT.ico < pixels.rgb   (top-down RGB, 8 bits)
"""
import struct
import sys


def ico_bytes(width: int, height: int, rgb: bytes) -> bytes:
    if len(rgb) != width * height * 3:
        raise ValueError(f"expected {width * height * 3} bytes of RGB, got {len(rgb)}")
    if not (0 < width <= 255 and 0 < height <= 255):
        raise ValueError("an icon entry holds sizes up to 255")

    # BMP rows run bottom-up in BGR order, each padded to 4 bytes.
    xor_stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(height)):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[x * 3:x * 3 + 3]
            pixels += bytes((b, g, r))
        pixels += bytes(xor_stride - width * 3)

    # The AND mask: one bit a pixel, all clear, so every pixel is opaque.
    and_stride = ((width + 31) // 32) * 4
    mask = bytes(and_stride * height)

    # The header's height counts both the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 24, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask

    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, 1, 24,
                        len(image), 6 + 16)
    return icondir + entry + image


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    width, height = int(sys.argv[1]), int(sys.argv[2])
    data = ico_bytes(width, height, sys.stdin.buffer.read())
    with open(sys.argv[3], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
