#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Draws torvane.ico: a white "T" on the About window's colour, at 16, 32 and 48 pixels, as
# 32-bit icons. Run once; the committed file is what the resource file embeds.
import struct
import sys

BACKGROUND = (70, 69, 67)  # the About window's RGB(70, 69, 67)
WHITE = (255, 255, 255)


def pixel(size, x, y):
    """RGBA of one pixel: a rounded square with a T across its middle."""
    margin = size // 16
    radius = size // 5
    inside_x = min(x - margin, size - 1 - margin - x)
    inside_y = min(y - margin, size - 1 - margin - y)
    if inside_x < 0 or inside_y < 0:
        return (0, 0, 0, 0)
    if inside_x < radius and inside_y < radius:
        dx, dy = radius - inside_x, radius - inside_y
        if dx * dx + dy * dy > radius * radius:
            return (0, 0, 0, 0)
    bar_top, bar_bottom = size * 5 // 16, size * 8 // 16
    stem_left, stem_right = size * 7 // 16, size * 9 // 16 + (1 if size < 32 else 0)
    in_bar = bar_top <= y < bar_bottom and size * 3 // 16 <= x < size * 13 // 16
    in_stem = bar_top <= y < size * 13 // 16 and stem_left <= x < stem_right
    return (*(WHITE if in_bar or in_stem else BACKGROUND), 255)


def icon_image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bottom-up
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            rows.append(struct.pack("BBBB", b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the mask shows everything
    return header + b"".join(rows) + mask


def main(path):
    sizes = [16, 32, 48]
    images = [icon_image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as file:
        file.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "torvane.ico")
