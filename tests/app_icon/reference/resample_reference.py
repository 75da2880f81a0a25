#!/usr/bin/env python3
"""Independent reference for the icon resampler, written from its description alone.

For square RGBA pictures of side n resized to side s, with every quantity a non-negative
integer and every division floored:
  - output pixel (x, y) covers source rows floor(y*n/s) .. max(floor((y+1)*n/s), floor(y*n/s)+1)
    (end excluded), and the same for columns with x;
  - A = sum of alpha, SR/SG/SB = sums of channel * alpha over that block, cnt = its pixel count;
  - colour = (S + floor(A/2)) // A when A > 0, else 0; alpha = (A + floor(cnt/2)) // cnt.

Usage: resample_reference.py ICON_TOOL SIDE [SIDE...]
Builds seeded pictures of each source side, has ICON_TOOL resample them to every icon side
(and the window icon side 256), and compares the bytes with this program's own result.
"""
import os
import random
import subprocess
import sys
import tempfile

TARGET_SIDES = [16, 24, 32, 48, 64, 128, 256]


def reference_resample(src, n, s):
    out = bytearray(s * s * 4)
    def span(k):
        begin = k * n // s
        return begin, max((k + 1) * n // s, begin + 1)
    col_spans = [span(x) for x in range(s)]
    for y in range(s):
        r0, r1 = span(y)
        for x in range(s):
            c0, c1 = col_spans[x]
            a_sum = r_sum = g_sum = b_sum = 0
            for row in range(r0, r1):
                base = (row * n) * 4
                for col in range(c0, c1):
                    i = base + col * 4
                    a = src[i + 3]
                    a_sum += a
                    r_sum += src[i] * a
                    g_sum += src[i + 1] * a
                    b_sum += src[i + 2] * a
            cnt = (c1 - c0) * (r1 - r0)
            o = (y * s + x) * 4
            if a_sum > 0:
                out[o] = (r_sum + a_sum // 2) // a_sum
                out[o + 1] = (g_sum + a_sum // 2) // a_sum
                out[o + 2] = (b_sum + a_sum // 2) // a_sum
            out[o + 3] = (a_sum + cnt // 2) // cnt
    return bytes(out)


def seeded_picture(n):
    """Random colours; alpha mostly 255, often 0, sometimes anything; a transparent corner
    so that wholly transparent blocks occur at every size."""
    rng = random.Random(1000 + n)
    pixels = bytearray(rng.randbytes(n * n * 4))
    for i in range(3, len(pixels), 4):
        roll = rng.random()
        pixels[i] = 255 if roll < 0.6 else 0 if roll < 0.8 else pixels[i]
    for y in range(n // 3):
        for x in range(n // 3):
            pixels[(y * n + x) * 4 + 3] = 0
    return bytes(pixels)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    tool = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for n in map(int, sys.argv[2:]):
            src = seeded_picture(n)
            src_path = os.path.join(tmp, f"src-{n}.rgba")
            with open(src_path, "wb") as f:
                f.write(src)
            for s in TARGET_SIDES:
                out_path = os.path.join(tmp, f"out-{n}-{s}.rgba")
                subprocess.run([tool, "resample", src_path, str(n), str(s), out_path], check=True)
                with open(out_path, "rb") as f:
                    ours = f.read()
                expected = reference_resample(src, n, s)
                if ours != expected:
                    failures += 1
                    if len(ours) != len(expected):
                        print(f"{n} -> {s}: {len(ours)} bytes, expected {len(expected)}")
                        continue
                    i = next(i for i in range(len(ours)) if ours[i] != expected[i])
                    p = i // 4
                    print(f"{n} -> {s}: first difference at pixel ({p % s}, {p // s}) "
                          f"channel {i % 4}: {ours[i]} instead of {expected[i]}")
                else:
                    print(f"{n} -> {s}: identical")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
