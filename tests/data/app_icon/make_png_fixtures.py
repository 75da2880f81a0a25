#!/usr/bin/env python3
"""Writes the PNG fixtures of the icon decoder's tests into png/ next to this script.

Every PNG is put together here byte by byte (struct + zlib), so odd and broken files are as easy
to make as ordinary ones. For each picture that should decode, NAME.rgba.z holds the expected
8-bit RGBA pixels (zlib-compressed), worked out here from the samples that were written:
  - 1/2/4-bit grey v becomes v * 255 / (2^depth - 1); 16-bit samples keep their high byte;
  - a grey or RGB pixel equal to the tRNS value gets alpha 0 (16-bit: compared in full,
    smaller depths: against the tRNS value's low byte), every other pixel 255;
  - a palette index takes its entry's colour and its tRNS alpha (255 past the end of tRNS);
    a tRNS longer than the palette is ignored; an index past the palette is opaque black.
Run it again after changing it: python3 make_png_fixtures.py
"""
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def ihdr(width, height, depth, colour, compression=0, filter_method=0, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, compression,
                                      filter_method, interlace))


def iend():
    return chunk(b"IEND", b"")


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_rows(rows, bpp):
    """Filters each row with type (row number mod 5), so every filter is exercised."""
    out, prev = bytearray(), bytes(len(rows[0])) if rows else b""
    for n, row in enumerate(rows):
        kind = n % 5
        line = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line.append((x - pred) & 0xFF)
        out.append(kind)
        out += line
        prev = row
    return bytes(out)


def image_data(pixels, width, height, depth, colour, interlace=False):
    """pixels: rows of per-pixel sample tuples. Returns the raw (filtered, uncompressed) data."""
    bpp = max(1, CHANNELS[colour] * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = b""
    for x0, y0, dx, dy in passes:
        rows = []
        for y in range(y0, height, dy):
            xs = range(x0, width, dx)
            if not xs:
                continue
            rows.append(pack_row([s for x in xs for s in pixels[y][x]], depth))
        raw += filter_rows(rows, bpp)
    return raw


def png(header, idat_raw, before=(), after=(), idat_parts=1, level=9):
    data = zlib.compress(idat_raw, level)
    step = -(-len(data) // idat_parts)
    idats = b"".join(chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
    return SIGNATURE + header + b"".join(before) + idats + b"".join(after) + iend()


def random_samples(width, height, channels, depth, seed):
    rng = random.Random(seed)
    top = (1 << depth) - 1
    return [[tuple(rng.randint(0, top) for _ in range(channels)) for _ in range(width)]
            for _ in range(height)]


def to8(v, depth):
    return v >> 8 if depth == 16 else v if depth == 8 else v * 255 // ((1 << depth) - 1)


def expect_grey(pixels, depth, trns=None):
    out = bytearray()
    for row in pixels:
        for (v,) in row:
            g = to8(v, depth)
            transparent = trns is not None and (v == trns if depth == 16 else v == trns & 0xFF)
            out += bytes((g, g, g, 0 if transparent else 255))
    return bytes(out)


def expect_rgb(pixels, depth, trns=None):
    out = bytearray()
    for row in pixels:
        for px in row:
            if trns is None:
                transparent = False
            elif depth == 16:
                transparent = tuple(px) == tuple(trns)
            else:
                transparent = tuple(px) == tuple(t & 0xFF for t in trns)
            out += bytes(to8(v, depth) for v in px) + bytes((0 if transparent else 255,))
    return bytes(out)


def expect_palette(pixels, palette, trns=None):
    if trns is not None and len(trns) > len(palette):
        trns = None
    out = bytearray()
    for row in pixels:
        for (i,) in row:
            if i < len(palette):
                alpha = trns[i] if trns is not None and i < len(trns) else 255
                out += bytes(palette[i]) + bytes((alpha,))
            else:
                out += bytes((0, 0, 0, 255))
    return bytes(out)


def expect_direct(pixels, depth):
    """Grey with alpha, RGB(A): every sample reduced to 8 bits; grey is spread to R, G, B."""
    out = bytearray()
    for row in pixels:
        for px in row:
            v = [to8(s, depth) for s in px]
            out += bytes((v[0], v[0], v[0], v[1]) if len(v) == 2 else v + [255] * (4 - len(v)))
    return bytes(out)


def trns_chunk(*values):
    return chunk(b"tRNS", b"".join(struct.pack(">H", v) for v in values))


def plte_chunk(palette):
    return chunk(b"PLTE", b"".join(bytes(c) for c in palette))


def fixtures():
    """Yields (name, png bytes, expected rgba or None)."""
    s = 16
    # Grey of every depth, with and without tRNS.
    for depth in (1, 2, 4, 8, 16):
        px = random_samples(s, s, 1, depth, depth)
        yield f"grey{depth}", png(ihdr(s, s, depth, 0), image_data(px, s, s, depth, 0)), \
            expect_grey(px, depth)
    px = [[((x + y) % 2,) for x in range(s)] for y in range(s)]
    raw = image_data(px, s, s, 1, 0)
    yield "grey1_trns_white", png(ihdr(s, s, 1, 0), raw, [trns_chunk(1)]), expect_grey(px, 1, 1)
    px = random_samples(s, s, 1, 4, 40)
    yield "grey4_trns_unreachable", \
        png(ihdr(s, s, 4, 0), image_data(px, s, s, 4, 0), [trns_chunk(0x11)]), \
        expect_grey(px, 4, 0x11)
    px = random_samples(s, s, 1, 8, 8)
    px[0][0] = px[5][7] = (0x80,)
    raw = image_data(px, s, s, 8, 0)
    yield "grey8_trns", png(ihdr(s, s, 8, 0), raw, [trns_chunk(0x80)]), expect_grey(px, 8, 0x80)
    yield "grey8_trns_high_byte_set", png(ihdr(s, s, 8, 0), raw, [trns_chunk(0x0180)]), \
        expect_grey(px, 8, 0x0180)
    px = random_samples(s, s, 1, 16, 16)
    px[1][1], px[2][2] = (0x1234,), (0x1299,)
    yield "grey16_trns", png(ihdr(s, s, 16, 0), image_data(px, s, s, 16, 0), [trns_chunk(0x1234)]), \
        expect_grey(px, 16, 0x1234)

    # RGB, 8 and 16 bits, with and without tRNS.
    for depth in (8, 16):
        px = random_samples(s, s, 3, depth, 30 + depth)
        yield f"rgb{depth}", png(ihdr(s, s, depth, 2), image_data(px, s, s, depth, 2)), \
            expect_rgb(px, depth)
    px = random_samples(s, s, 3, 8, 38)
    px[3][4] = px[9][9] = (0x10, 0x20, 0x30)
    px[3][5] = (0x10, 0x20, 0x31)
    raw = image_data(px, s, s, 8, 2)
    yield "rgb8_trns", png(ihdr(s, s, 8, 2), raw, [trns_chunk(0x10, 0x20, 0x30)]), \
        expect_rgb(px, 8, (0x10, 0x20, 0x30))
    yield "rgb8_trns_high_bytes_set", \
        png(ihdr(s, s, 8, 2), raw, [trns_chunk(0x0110, 0x0220, 0x0330)]), \
        expect_rgb(px, 8, (0x0110, 0x0220, 0x0330))
    px = random_samples(s, s, 3, 16, 46)
    px[0][1] = (0x1111, 0x2222, 0x3333)
    px[0][2] = (0x1100, 0x2200, 0x3300)  # same high bytes: stays opaque
    yield "rgb16_trns", \
        png(ihdr(s, s, 16, 2), image_data(px, s, s, 16, 2), [trns_chunk(0x1111, 0x2222, 0x3333)]), \
        expect_rgb(px, 16, (0x1111, 0x2222, 0x3333))

    # Palettes of every depth; tRNS shorter and longer than the palette; an index past it.
    for depth in (1, 2, 4, 8):
        count = min(1 << depth, 200)
        rng = random.Random(50 + depth)
        palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(count)]
        px = random_samples(s, s, 1, depth, 60 + depth)
        px = [[(v % count,) for (v,) in row] for row in px]
        yield f"palette{depth}", \
            png(ihdr(s, s, depth, 3), image_data(px, s, s, depth, 3), [plte_chunk(palette)]), \
            expect_palette(px, palette)
    rng = random.Random(70)
    palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(16)]
    px = [[((x * 7 + y) % 16,) for x in range(s)] for y in range(s)]
    raw = image_data(px, s, s, 8, 3)
    short_trns = bytes([0, 64, 128, 192, 255, 10])
    yield "palette8_trns_short", \
        png(ihdr(s, s, 8, 3), raw, [plte_chunk(palette), chunk(b"tRNS", short_trns)]), \
        expect_palette(px, palette, list(short_trns))
    long_trns = bytes(range(17))
    yield "palette8_trns_longer_than_palette", \
        png(ihdr(s, s, 8, 3), raw, [plte_chunk(palette), chunk(b"tRNS", long_trns)]), \
        expect_palette(px, palette, list(long_trns))
    px_past = [[((x * 7 + y) % 20,) for x in range(s)] for y in range(s)]
    yield "palette8_index_past_palette", \
        png(ihdr(s, s, 8, 3), image_data(px_past, s, s, 8, 3),
            [plte_chunk(palette), chunk(b"tRNS", short_trns)]), \
        expect_palette(px_past, palette, list(short_trns))
    px2 = [[((x + y) % 4,) for x in range(s)] for y in range(s)]
    yield "palette2_index_past_palette", \
        png(ihdr(s, s, 2, 3), image_data(px2, s, s, 2, 3), [plte_chunk(palette[:3])]), \
        expect_palette(px2, palette[:3])

    # Grey with alpha and RGBA, 8 and 16 bits.
    for colour, name in ((4, "grey_alpha"), (6, "rgba")):
        for depth in (8, 16):
            px = random_samples(s, s, CHANNELS[colour], depth, colour * 100 + depth)
            yield f"{name}{depth}", \
                png(ihdr(s, s, depth, colour), image_data(px, s, s, depth, colour)), \
                expect_direct(px, depth)

    # Interlaced pictures, an odd side, IDAT split into several chunks, ancillary chunks that
    # must not change the pixels (gamma, significant bits, text, an unknown chunk).
    px = random_samples(37, 37, 4, 8, 600)
    yield "rgba8_interlaced_37", \
        png(ihdr(37, 37, 8, 6, interlace=1), image_data(px, 37, 37, 8, 6, interlace=True)), \
        expect_direct(px, 8)
    px = random_samples(s, s, 1, 2, 601)
    yield "palette2_interlaced", \
        png(ihdr(s, s, 2, 3, interlace=1), image_data(px, s, s, 2, 3, interlace=True),
            [plte_chunk(palette[:4])]), expect_palette(px, palette[:4])
    px = random_samples(s, s, 3, 8, 602)
    yield "rgb8_split_idat_and_ancillary", \
        png(ihdr(s, s, 8, 2), image_data(px, s, s, 8, 2),
            [chunk(b"gAMA", struct.pack(">I", 45455)), chunk(b"sBIT", bytes((4, 4, 4))),
             chunk(b"tEXt", b"Title\0Logo"), chunk(b"prVt", b"private data"),
             chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"x" * 1000))],
            after=[chunk(b"tEXt", b"After\0image")], idat_parts=5), expect_direct(px, 8)
    yield "bad_crc_in_iend_is_not_read", \
        png(ihdr(s, s, 8, 2), image_data(px, s, s, 8, 2))[:-4] + b"\0\0\0\0", expect_direct(px, 8)

    # Sides at and beyond the limits.
    for width, height in ((16, 16), (15, 15), (1024, 1024), (1025, 1025), (32, 16), (16, 32)):
        px = [[(x // 64 * 15, y // 64 * 15, 128 + x % 2) for x in range(width)]
              for y in range(height)]
        yield f"side_{width}x{height}", \
            png(ihdr(width, height, 8, 2), image_data(px, width, height, 8, 2)), \
            expect_direct(px, 8) if width == height and 16 <= width <= 1024 else None

    # Broken files.
    px = random_samples(s, s, 3, 8, 700)
    raw = image_data(px, s, s, 8, 2)
    good = png(ihdr(s, s, 8, 2), raw, [chunk(b"tEXt", b"Title\0Logo")])
    yield "wrong_signature", b"\x89PNG\r\n\x1a\x0b" + good[8:], None
    yield "signature_only", SIGNATURE, None
    yield "seven_signature_bytes", SIGNATURE[:7], None
    yield "truncated_in_header", good[:20], None
    yield "truncated_in_image_data", good[:len(good) - 40], None
    yield "bad_crc_ancillary", \
        png(ihdr(s, s, 8, 2), raw, [chunk(b"tEXt", b"Title\0Logo", crc=0xDEADBEEF)]), None
    yield "bad_crc_ancillary_not_square", \
        png(ihdr(32, 16, 8, 2), raw, [chunk(b"tEXt", b"Title\0Logo", crc=0x0BADF00D)]), None
    yield "bad_crc_header", SIGNATURE + ihdr(s, s, 8, 2)[:-4] + b"\x00\x00\x00\x01" + \
        good[33:], None
    data = zlib.compress(raw, 9)
    yield "bad_crc_last_image_data", SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", data[:50]) + \
        chunk(b"IDAT", data[50:], crc=0x12345678) + iend(), None
    yield "bit_depth_3", SIGNATURE + ihdr(s, s, 3, 0) + good[33:], None
    yield "colour_type_5", SIGNATURE + ihdr(s, s, 8, 5) + good[33:], None
    yield "rgb_depth_4", SIGNATURE + ihdr(s, s, 4, 2) + good[33:], None
    yield "compression_method_1", SIGNATURE + ihdr(s, s, 8, 2, compression=1) + good[33:], None
    yield "filter_method_1", SIGNATURE + ihdr(s, s, 8, 2, filter_method=1) + good[33:], None
    yield "interlace_method_2", SIGNATURE + ihdr(s, s, 8, 2, interlace=2) + good[33:], None
    yield "width_zero", SIGNATURE + ihdr(0, s, 8, 2) + good[33:], None
    yield "chunk_before_header", \
        SIGNATURE + chunk(b"gAMA", struct.pack(">I", 45455)) + good[8:], None
    yield "second_header", SIGNATURE + ihdr(s, s, 8, 2) + ihdr(s, s, 8, 2) + good[33:], None
    yield "second_palette", \
        png(ihdr(s, s, 8, 3), image_data(px2, s, s, 8, 3),
            [plte_chunk(palette), plte_chunk(palette[::-1])]), None
    yield "no_image_data", SIGNATURE + ihdr(s, s, 8, 2) + iend(), None
    yield "palette_missing", png(ihdr(s, s, 8, 3), image_data(px2, s, s, 8, 3)), None
    yield "unknown_critical_chunk", png(ihdr(s, s, 8, 2), raw, [chunk(b"CRIT", b"data")]), None
    zbad = bytearray(data)
    zbad[0] = 0x79  # not a zlib header (the check bits fail)
    yield "deflate_bad_header", SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", bytes(zbad)) + \
        iend(), None
    zbad = bytearray(data)
    zbad[2] = 0x07  # first block: final, type 3 (reserved)
    yield "deflate_bad_block_type", SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", bytes(zbad)) + \
        iend(), None
    yield "image_data_too_short", \
        SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", zlib.compress(raw[:300], 9)) + iend(), None
    half = len(data) // 2
    yield "image_data_restarted", SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", data[:half]) + \
        chunk(b"tEXt", b"Title\0Logo") + chunk(b"IDAT", data[half:]) + iend(), None
    bad_filter = bytearray(raw)
    bad_filter[3 * (s * 3 + 1)] = 5  # filter type of the fourth row
    yield "row_filter_5", \
        SIGNATURE + ihdr(s, s, 8, 2) + chunk(b"IDAT", zlib.compress(bytes(bad_filter), 9)) + \
        iend(), None
    bomb = zlib.compress(bytes(64 * 1024 * 1024), 9)
    yield "text_decompression_bomb", \
        png(ihdr(s, s, 8, 2), raw, [chunk(b"zTXt", b"Bomb\0\0" + bomb)]), None
    yield "profile_decompression_bomb", \
        png(ihdr(s, s, 8, 2), raw, [chunk(b"iCCP", b"Bomb\0\0" + bomb)]), None


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    for name, data, expected in fixtures():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(data)
        if expected is not None:
            with open(os.path.join(OUT, name + ".rgba.z"), "wb") as f:
                f.write(zlib.compress(expected, 9))


if __name__ == "__main__":
    main()
