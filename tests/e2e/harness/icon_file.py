"""The 16 x 16 image of the program's icon.ico, decoded with the standard library alone (the
ICO file holds PNG images: 8-bit RGBA, not interlaced), and the check that a window shows it."""

import struct
import zlib


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_rgba_png(data):
    """(width, height, RGBA bytes, rows top-down) of an 8-bit RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("only 8-bit RGBA PNGs without interlacing are read here")
    raw, stride, rows = zlib.decompress(idat), width * 4, []
    previous = bytearray(stride)
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2,
                                  _paeth(left, up, up_left))[kind]) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def ico_image(path, size):
    """The RGBA pixels of the size x size PNG image in an ICO file."""
    with open(path, "rb") as source:
        data = source.read()
    _, _, count = struct.unpack("<HHH", data[:6])
    for index in range(count):
        entry = data[6 + 16 * index:6 + 16 * (index + 1)]
        width, height = entry[0] or 256, entry[1] or 256
        length, offset = struct.unpack("<II", entry[8:16])
        if (width, height) == (size, size):
            return decode_rgba_png(data[offset:offset + length])[2]
    raise ValueError(f"{path} has no {size} x {size} image")


def check_icon(run, desktop, window, ico_path):
    """The window's 16 x 16 icon is the 16-pixel image of the program's icon.ico."""
    icon = desktop.property_cardinals(window, "_NET_WM_ICON")
    images, at = {}, 0
    while at + 2 <= len(icon):
        width, height = icon[at], icon[at + 1]
        images[(width, height)] = icon[at + 2:at + 2 + width * height]
        at += 2 + width * height
    run.check((16, 16) in images, f"no 16 x 16 window icon, sizes {sorted(images)}")
    shown = b"".join(bytes(((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24))
                     for argb in images[(16, 16)])
    run.check(shown == ico_image(ico_path, 16), "the window icon differs from icon.ico's 16 x 16")
