"""Reads the 8-bit RGB and RGBA PNG files the game writes, and compares two of them the way the
C++ golden images are compared: a pixel differs when a colour channel is off by more than the
tolerance, and the images match while at most max_share of the pixels differ."""
import shutil
import struct
import zlib


def read(path):
    """(width, height, rows of RGB bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    i, idat, header = 8, b"", None
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        chunk = data[i + 8:i + 8 + n]
        i += 12 + n
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace is read")
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev, p = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp), 0
    for _ in range(h):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    if bpp == 4:
        rows = [bytearray(b for k, b in enumerate(r) if k % 4 != 3) for r in rows]
    return w, h, rows


def differing_share(a_path, b_path, tolerance=24):
    """The share of pixels that differ; 1.0 when the sizes differ."""
    aw, ah, a = read(a_path)
    bw, bh, b = read(b_path)
    if (aw, ah) != (bw, bh):
        return 1.0
    differing = 0
    for ra, rb in zip(a, b):
        for x in range(0, len(ra), 3):
            if abs(ra[x] - rb[x]) > tolerance or abs(ra[x + 1] - rb[x + 1]) > tolerance or abs(ra[x + 2] - rb[x + 2]) > tolerance:
                differing += 1
    return differing / float(aw * ah)


def expect_golden(shot, golden, update, max_share=0.01):
    """None when the shot matches its golden image (written instead when update is set), else why not."""
    if update:
        shutil.copyfile(shot, golden)
        return None
    share = differing_share(shot, golden)
    if share > max_share:
        return f"{shot} differs from {golden} in {share:.2%} of its pixels (at most {max_share:.0%})"
    return None
