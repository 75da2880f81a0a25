#!/usr/bin/env python3
"""Checks the icon files that ICON_TOOL writes with readers that are not ours.

For each of a few seeded pictures (saved as PNG by PIL), ICON_TOOL builds the icon file. Then:
  - the file's name is "app-icon-" + FNV-1a 64 of its bytes (16 lower-case hex digits) + ".ico",
    and a second run gives the same bytes;
  - its header and directory are parsed here: 7 images of sides 16, 24, 32, 48, 64, 128, 256,
    data back to back from offset 118, and each image's kind and depth as the icon format
    chooses them from the expected pixels (PNG when some alpha is neither 0 nor 255 or the
    side is over 64; otherwise a bitmap of 1, 4, 8 or 24 bits by the number of colours);
  - PIL opens the file, finds the seven sizes, and every image decodes to the pixels that the
    independent resampling reference gives for the PIL-decoded source picture;
  - `icotool -l` lists the seven images with those sides and depths, and `icotool -x` extracts
    them to PNG files that decode to the same pixels.
Usage: icon_file_check.py ICON_TOOL
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from resample_reference import TARGET_SIDES, reference_resample  # noqa: E402

FNV_OFFSET, FNV_PRIME = 0xCBF29CE484222325, 0x100000001B3


def fnv1a_64(data):
    h = FNV_OFFSET
    for b in data:
        h = ((h ^ b) * FNV_PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


def pictures():
    """(name, PIL image) pairs, each chosen to reach a different kind of icon image."""
    rng = random.Random(42)

    halves = Image.new("RGB", (1024, 1024), (20, 40, 60))
    halves.paste((250, 240, 230), (512, 0, 1024, 1024))  # splits evenly at every icon side
    yield "two_colours_1024", halves

    quads = Image.new("RGB", (100, 100), (255, 0, 0))
    quads.paste((0, 255, 0), (50, 0, 100, 50))
    quads.paste((0, 0, 255), (0, 50, 50, 100))
    quads.paste((9, 9, 9), (50, 50, 100, 100))
    yield "four_colours_100", quads

    cells = Image.new("P", (48, 48))
    cells.putpalette([rng.randrange(256) for _ in range(3 * 40)] + [0] * (3 * 216))
    cells.putdata([(x // 3 + y // 3 * 16) % 40 for y in range(48) for x in range(48)])
    yield "palette_cells_48", cells

    cut_out = Image.new("RGBA", (240, 240), (0, 0, 0, 0))
    cut_out.paste((200, 30, 90, 255), (60, 60, 180, 180))
    yield "binary_alpha_240", cut_out

    noise = Image.frombytes("RGBA", (255, 255), rng.randbytes(255 * 255 * 4))
    yield "random_rgba_255", noise

    photo = Image.frombytes("RGB", (400, 400), rng.randbytes(400 * 400 * 3))
    yield "random_rgb_400", photo


def expected_kind(pixels, side):
    """(bits per pixel, colour count, planes) that the icon format chooses for these pixels."""
    alphas = pixels[3::4]
    some_alpha = any(a < 255 for a in alphas)
    partial = any(a not in (0, 255) for a in alphas)
    if partial or side * side > 4096:
        return (32 if some_alpha else 24), 0, 0
    colours = len({pixels[i:i + 3] for i in range(0, len(pixels), 4)})
    if colours <= 2:
        return 1, 2, 1
    if colours <= 16:
        return 4, 16, 1
    if colours <= 256 and side * side >= 512:
        return 8, 0, 1
    return 24, 0, 1


def first_difference(ours, expected, side):
    i = next(i for i in range(min(len(ours), len(expected))) if ours[i] != expected[i])
    return f"pixel ({i // 4 % side}, {i // 4 // side}) channel {i % 4}: {ours[i]} vs {expected[i]}"


def check(tool, name, image, tmp, problems):
    source_path = os.path.join(tmp, name + ".png")
    image.save(source_path)
    source = Image.open(source_path).convert("RGBA")
    n = source.size[0]
    expected = {s: reference_resample(source.tobytes(), n, s) for s in TARGET_SIDES}

    ico_path = os.path.join(tmp, name + ".ico")
    run = subprocess.run([tool, "icon", source_path, ico_path], capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"{name}: icon_tool failed: {run.stdout}{run.stderr}")
        return
    data = open(ico_path, "rb").read()
    if run.stdout.strip() != "app-icon-%016x.ico" % fnv1a_64(data):
        problems.append(f"{name}: file name {run.stdout.strip()} is not the hash of its bytes")
    again = os.path.join(tmp, name + "-again.ico")
    subprocess.run([tool, "icon", source_path, again], check=True, capture_output=True)
    if open(again, "rb").read() != data:
        problems.append(f"{name}: a second run gave other bytes")

    # Header and directory.
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind, count) != (0, 1, 7):
        problems.append(f"{name}: header {(reserved, kind, count)}")
        return
    offset = 6 + 16 * 7
    depths = []
    for i, side in enumerate(TARGET_SIDES):
        w, h, colour_count, res, planes, bpp, size, at = struct.unpack_from("<BBBBHHII", data,
                                                                            6 + 16 * i)
        want_bpp, want_count, want_planes = expected_kind(expected[side], side)
        got = (w, h, colour_count, res, planes, bpp, at)
        want = (side % 256, side % 256, want_count, 0, want_planes, want_bpp, offset)
        if got != want:
            problems.append(f"{name}: image {side}: directory {got}, expected {want}")
        is_png = data[at:at + 8] == b"\x89PNG\r\n\x1a\n"
        if is_png != (want_planes == 0):
            problems.append(f"{name}: image {side}: PNG data is {is_png}")
        depths.append(want_bpp)
        offset += size
    if offset != len(data):
        problems.append(f"{name}: data ends at {offset}, file has {len(data)} bytes")

    # PIL as reader.
    ico = Image.open(ico_path)
    if set(ico.ico.sizes()) != {(s, s) for s in TARGET_SIDES}:
        problems.append(f"{name}: PIL finds sizes {sorted(ico.ico.sizes())}")
    for side in TARGET_SIDES:
        pixels = ico.ico.getimage((side, side)).convert("RGBA").tobytes()
        if pixels != expected[side]:
            problems.append(f"{name}: PIL, image {side}: " +
                            first_difference(pixels, expected[side], side))

    # icoutils as reader.
    listing = subprocess.run(["icotool", "-l", ico_path], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    listing = [line for line in listing if line.startswith("--icon")]
    seen = []
    for line in listing:
        fields = dict(part[2:].split("=") for part in line.split() if "=" in part)
        seen.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"])))
    wanted = [(s, s, d) for s, d in zip(TARGET_SIDES, depths)]
    if seen != wanted:
        problems.append(f"{name}: icotool lists {seen}, expected {wanted}")
    extract = os.path.join(tmp, name + "-extracted")
    os.mkdir(extract)
    subprocess.run(["icotool", "-x", "-o", extract, ico_path], check=True, capture_output=True)
    for file_name in sorted(os.listdir(extract)):
        image_file = Image.open(os.path.join(extract, file_name))
        side = image_file.size[0]
        pixels = image_file.convert("RGBA").tobytes()
        if side not in expected or pixels != expected[side]:
            problems.append(f"{name}: icotool, {file_name}: " +
                            (first_difference(pixels, expected[side], side)
                             if side in expected else "unexpected size"))
    if len(os.listdir(extract)) != 7:
        problems.append(f"{name}: icotool extracted {len(os.listdir(extract))} images")
    print(f"{name}: depths {depths}, {len(data)} bytes")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, image in pictures():
            check(sys.argv[1], name, image, tmp, problems)
    for problem in problems:
        print("PROBLEM:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
