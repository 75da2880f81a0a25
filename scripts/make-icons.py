#!/usr/bin/python3
"""Draws the program's bundle icons into icons/: a white open ring on a deep teal rounded
square, with an amber dot in the ring's opening. Run again after changing the drawing."""
import math
import pathlib

from PIL import Image, ImageDraw

ICONS = pathlib.Path(__file__).resolve().parent.parent / "icons"
SIZES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}
SUPERSAMPLE = 4


def draw(side: int) -> Image.Image:
    big = side * SUPERSAMPLE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    margin = big * 0.04
    pen.rounded_rectangle((margin, margin, big - margin, big - margin), radius=big * 0.22,
                          fill=(14, 92, 99, 255))
    centre, radius, width = big / 2, big * 0.29, big * 0.11
    box = (centre - radius, centre - radius, centre + radius, centre + radius)
    # The ring opens to the right, 40 degrees either side of the horizontal.
    pen.arc(box, start=40, end=320, fill=(255, 255, 255, 255), width=int(width))
    dot = big * 0.075
    x = centre + radius * math.cos(0)
    pen.ellipse((x - dot, centre - dot, x + dot, centre + dot), fill=(245, 176, 65, 255))
    return image.resize((side, side), Image.LANCZOS)


def main() -> None:
    ICONS.mkdir(exist_ok=True)
    for name, side in SIZES.items():
        draw(side).save(ICONS / name, optimize=True)


if __name__ == "__main__":
    main()
