#!/usr/bin/env python3
"""Writes an X window dump (xwd's output, 24 or 32 bits a pixel, TrueColor)
as a PNG, with the dumps of other windows pasted over it at their places
and cut to a rectangle when one is given.

    xwd -root -silent | scripts/xwd-png.py OUTPUT.png [--paste DUMP@X,Y]...
                                           [--crop X,Y,WIDTH,HEIGHT]

Xvfb reads a dialog back black from the root window while the dialog holds
its picture, so a screenshot of a window with its dialogs is the root
window (frames and all) with each dialog's own dump pasted at its place.
Only the standard library: the screenshots of the docs need no image tools
on the machine beyond xwd itself (x11-apps).
"""
import struct
import sys
import zlib


def read_dump(data):
    header = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset,
     byte_order, _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line,
     _visual_class, red_mask, green_mask, blue_mask, _bits_per_rgb,
     _colormap_entries, ncolors) = header[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit("xwd-png: not a 24 or 32-bit ZPixmap dump")
    pixels = data[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"
    step = bits_per_pixel // 8

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(mask, shift(mask)) for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray()
        for x in range(0, width * step, step):
            chunk = line[x:x + step]
            value = (struct.unpack(order + "I", chunk)[0] if step == 4
                     else int.from_bytes(chunk, "little" if order == "<" else "big"))
            out += bytes((value & mask) >> s for mask, s in shifts)
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("--"):
        sys.exit(__doc__)
    output, args = args[0], args[1:]
    width, height, rows = read_dump(sys.stdin.buffer.read())
    rows = [bytearray(row) for row in rows]
    crop = None
    while args:
        option, value, args = args[0], args[1] if len(args) > 1 else "", args[2:]
        if option == "--paste":
            path, place = value.rsplit("@", 1)
            px, py = (int(v) for v in place.split(","))
            with open(path, "rb") as f:
                pw, ph, prows = read_dump(f.read())
            for y in range(max(0, -py), min(ph, height - py)):
                x0, x1 = max(0, -px), min(pw, width - px)
                if x0 < x1:
                    rows[py + y][3 * (px + x0):3 * (px + x1)] = prows[y][3 * x0:3 * x1]
        elif option == "--crop":
            crop = [int(v) for v in value.split(",")]
        else:
            sys.exit(__doc__)
    if crop:
        x, y, w, h = crop
        x, y = max(0, x), max(0, y)
        w, h = min(w, width - x), min(h, height - y)
        rows = [row[3 * x:3 * (x + w)] for row in rows[y:y + h]]
        width, height = w, h
    write_png(output, width, height, [bytes(row) for row in rows])


if __name__ == "__main__":
    main()
