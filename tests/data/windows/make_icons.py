#!/usr/bin/python3
"""Writes the icon fixtures of the Windows tests, and the RGBA they must read back.

app-icon.ico       six 32-bit PNG images: 32, 16, 24, 48, 64 and 256 pixels, in that order
app-icon-N.rgba    the picture of side N as straight RGBA, top row first
mask-icon.ico      one 32x32 32-bit DIB image whose alpha is 0 everywhere, with an AND mask
mask-icon-32.rgba  its colours, opaque where the mask is clear and transparent where it is set
mono-icon.ico      one 32x32 monochrome (1-bit) image
"""
import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SIDES = [32, 16, 24, 48, 64, 256]


def pixel(side, x, y):
    r = x * 255 // (side - 1)
    g = y * 255 // (side - 1)
    b = (x * 7 + y * 13) & 0xFF
    # Opaque centre, a half-transparent ring and a fully transparent edge.
    d = max(abs(2 * x - side + 1), abs(2 * y - side + 1))
    a = 255 if d < side // 2 else (128 if d < side - 2 else 0)
    return r, g, b, a


def picture(side):
    return bytes(v for y in range(side) for x in range(side) for v in pixel(side, x, y))


def ico(images):
    """images: (width, height, colour_count, planes, bit_count, data) per entry."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for w, h, colours, planes, bits, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0, planes, bits, len(data),
                           offset + len(body))
        body += data
    return out + body


def png(side):
    buffer = io.BytesIO()
    Image.frombytes("RGBA", (side, side), picture(side)).save(buffer, "PNG")
    return buffer.getvalue()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def mask_rows(side, is_set):
    """A bottom-up 1-bit bitmap, rows padded to 32 bits."""
    stride = (side + 31) // 32 * 4
    rows = b""
    for y in reversed(range(side)):
        row = bytearray(stride)
        for x in range(side):
            if is_set(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(row)
    return rows


def checker(x, y):
    return (x // 4 + y // 4) % 2 == 1


def main():
    write("app-icon.ico", ico([(s, s, 0, 1, 32, png(s)) for s in SIDES]))
    for s in SIDES[:-1]:
        write("app-icon-%d.rgba" % s, picture(s))

    side = 32
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(
        bytes((b, g, r, 0))
        for y in reversed(range(side))
        for x in range(side)
        for r, g, b, _ in [pixel(side, x, y)]
    )
    dib = header + colours + mask_rows(side, checker)
    write("mask-icon.ico", ico([(side, side, 0, 1, 32, dib)]))
    write("mask-icon-32.rgba", bytes(
        v
        for y in range(side)
        for x in range(side)
        for v in pixel(side, x, y)[:3] + (0 if checker(x, y) else 255,)
    ))

    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    mono = header + palette + mask_rows(side, lambda x, y: (x + y) % 3 == 0) + mask_rows(
        side, lambda x, y: x < 4)
    write("mono-icon.ico", ico([(side, side, 2, 1, 1, mono)]))


if __name__ == "__main__":
    main()
