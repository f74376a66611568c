#!/usr/bin/env python3
"""Makes the program's icon files from the drawing in dorvane.xpm.

Writes dorvane.ico (32 x 32, 4 bits per pixel over the 16 standard colours,
with a transparency mask) and dorvane.png (the same picture, for desktop
menus), and prints the icon as the hexadecimal lines of Icon.Data in
Unit1.dfm. Run it from this folder after changing the drawing; the window
tests check that the three copies show the same picture.
"""
import re
import struct
import zlib

PALETTE = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
    0x00FFFF, 0xFFFFFF,
]


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', open(path, encoding="ascii").read())
    width, height, ncolors, cpp = map(int, rows[0].split())
    assert (width, height, cpp) == (32, 32, 1)
    colors = {}
    for line in rows[1:1 + ncolors]:
        key, _, value = line[0], line[2], line[4:]
        colors[key] = None if value == "None" else PALETTE.index(int(value[1:], 16))
    pixels = rows[1 + ncolors:1 + ncolors + height]
    return [[colors[c] for c in row] for row in pixels]


def ico_bytes(image):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(image):  # bottom-up
        for x in range(0, 32, 2):
            a, b = (row[x] or 0), (row[x + 1] or 0)
            xor.append(a << 4 | b)
        bits = 0
        for x in range(32):
            bits = bits << 1 | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, c >> 8 & 0xFF, c >> 16, 0)
                       for c in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    body = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", 32, 32, 16, 0, 1, 4, len(body), 22)
    return directory + body


def png_bytes(image):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    # Index 16 is the transparent entry.
    plte = b"".join(struct.pack(">BBB", c >> 16, c >> 8 & 0xFF, c & 0xFF)
                    for c in PALETTE) + b"\0\0\0"
    trns = b"\xff" * 16 + b"\0"
    raw = b"".join(b"\0" + bytes(16 if p is None else p for p in row)
                   for row in image)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", plte) + chunk(b"tRNS", trns) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    image = read_xpm("dorvane.xpm")
    ico = ico_bytes(image)
    open("dorvane.ico", "wb").write(ico)
    open("dorvane.png", "wb").write(png_bytes(image))
    text = ico.hex().upper()
    for i in range(0, len(text), 64):
        print("    " + text[i:i + 64])


if __name__ == "__main__":
    main()
