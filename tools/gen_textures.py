#!/usr/bin/env python3
"""Writes the 3D view's images: the device texture and the sky box.

  quickview/images/model.bmp   800x800, 24 bits per pixel, uncompressed
  quickview/images/skybox.hdr  1024x512 equirectangular Radiance RGBE, run-length encoded

Standard library only; the output is the same on every run.
"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # keeps the tools directory free of caches
import sceneatlas as atlas  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Device texture


def noise(x, y, seed):
    """Deterministic value noise in -1..1 for one pixel."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFF) / 32767.5 - 1.0


def clamp8(v):
    return max(0, min(255, int(round(v))))


def shade(rgb, factor):
    return tuple(c * factor for c in rgb)


def rounded_rect_distance(px, py, cx, cy, hw, hh, r):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


class Image:
    def __init__(self, size):
        self.size = size
        self.pixels = [[(0.0, 0.0, 0.0)] * size for _ in range(size)]

    def fill(self, rect, fn):
        left, top, width, height = rect
        for y in range(top, top + height):
            row = self.pixels[y]
            for x in range(left, left + width):
                row[x] = fn(x - left, y - top, width, height)

    def write_bmp(self, path):
        size = self.size
        row_bytes = size * 3
        padding = (4 - row_bytes % 4) % 4
        image_bytes = (row_bytes + padding) * size
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + image_bytes, 0, 0, 14 + 40)
        info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, image_bytes, 2835, 2835, 0, 0)
        out = bytearray(header + info)
        for y in range(size - 1, -1, -1):  # bottom-up rows
            for r, g, b in self.pixels[y]:
                out += bytes((clamp8(b), clamp8(g), clamp8(r)))
            out += b"\0" * padding
        with open(path, "wb") as f:
            f.write(out)


BODY_COLOUR = (62, 68, 77)
LID_COLOUR = (206, 210, 215)
EAR_COLOUR = (56, 61, 69)
LABEL_COLOUR = (236, 234, 228)
ACCENT = (31, 138, 138)


def body_pixel(x, y, w, h):
    rgb = BODY_COLOUR
    # Fine grip ribs across the walls.
    if y % 16 in (0, 1):
        rgb = shade(rgb, 0.82)
    elif y % 16 == 2:
        rgb = shade(rgb, 1.08)
    n = noise(x, y, 1) * 5
    return tuple(c + n for c in rgb)


def cavity_pixel(x, y, w, h):
    return (8, 8, 9)


def lid_top_pixel(x, y, w, h):
    rgb = LID_COLOUR
    # A recessed panel: a thin groove with a soft shadow line inside it.
    d = rounded_rect_distance(x, y, w / 2, h / 2, w / 2 - 26, h / 2 - 26, 22)
    if -2.0 <= d <= 0.0:
        rgb = shade(rgb, 0.62)
    elif 0.0 < d <= 2.0:
        rgb = shade(rgb, 1.06)
    elif -6.0 <= d < -2.0:
        rgb = shade(rgb, 0.92)
    # Two rows of ventilation slots near one end.
    for row in range(2):
        cy = 120 + row * 80
        for col in range(6):
            cx = 250 + col * 20
            if rounded_rect_distance(x, y, cx, cy, 4, 26, 4) <= 0:
                rgb = (40, 42, 46)
    # A small round key mark on the other end.
    dist = math.hypot(x - 100, y - h / 2)
    if 26 <= dist <= 30:
        rgb = shade(LID_COLOUR, 0.7)
    elif dist < 14:
        rgb = ACCENT
    n = noise(x, y, 2) * 3
    return tuple(c + n for c in rgb)


def lid_side_pixel(x, y, w, h):
    n = noise(x, y, 3) * 3
    return tuple(c + n for c in LID_COLOUR)


def label_pixel(x, y, w, h):
    rgb = LABEL_COLOUR
    # Accent band across the top: it tells which way up the label is.
    if y < 70:
        rgb = ACCENT
        if 24 <= y < 46 and 24 <= x < 120:
            rgb = (236, 240, 240)
    # Grey bars standing in for printed lines.
    for i, length in enumerate((230, 180, 205, 150)):
        top = 100 + i * 34
        if top <= y < top + 14 and 24 <= x < 24 + length:
            rgb = (120, 122, 126)
    # A bar code strip.
    if 270 <= y < 360 and 24 <= x < 250:
        stripe = (x - 24) // 4
        widths = (stripe * 2654435761 >> 7) & 3
        if widths != 0 and (x - 24) % 4 < widths + 1:
            rgb = (30, 30, 32)
    # A square matrix code with three corner marks.
    mx, my, cell = 270, 150, 12
    if mx <= x < mx + 10 * cell and my <= y < my + 10 * cell:
        cxi, cyi = (x - mx) // cell, (y - my) // cell
        corner = None
        for ox, oy in ((0, 0), (7, 0), (0, 7)):
            if ox <= cxi < ox + 3 and oy <= cyi < oy + 3:
                corner = (cxi - ox, cyi - oy)
        if corner is not None:
            ring = corner[0] in (0, 2) or corner[1] in (0, 2)
            rgb = (30, 30, 32) if ring else LABEL_COLOUR
        elif ((cxi * 7 + cyi * 13 + cxi * cyi * 5) % 5) < 2:
            rgb = (30, 30, 32)
    # Thin frame.
    if x < 6 or y < 6 or x >= w - 6 or y >= h - 6:
        rgb = (150, 150, 150)
    return rgb


def ear_pixel(x, y, w, h):
    rgb = EAR_COLOUR
    if (x + y) % 14 == 0 or (x - y) % 14 == 0:
        rgb = shade(rgb, 0.85)
    n = noise(x, y, 4) * 4
    return tuple(c + n for c in rgb)


def make_texture(path):
    image = Image(atlas.SIZE)
    image.fill(atlas.BODY, body_pixel)
    image.fill(atlas.CAVITY, cavity_pixel)
    image.fill(atlas.LID_TOP, lid_top_pixel)
    image.fill(atlas.LID_SIDE, lid_side_pixel)
    image.fill(atlas.LABEL, label_pixel)
    image.fill(atlas.EARS, ear_pixel)
    image.write_bmp(path)


# ---------------------------------------------------------------------------------------------
# Sky box

SKY_WIDTH = 1024
SKY_HEIGHT = 512
# Direction towards the sun in the frame of pixel_direction (y up); with Qt Quick 3D's mapping of
# the picture it stands above and behind the camera, so the model's front is lit.
SUN = (-0.35, 0.62, 0.70)
SUN_RADIUS = math.radians(2.6)
SUN_RADIANCE = (90.0, 84.0, 70.0)


def normalize(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def sky_radiance(direction):
    x, y, z = direction
    if y >= 0:
        zenith = (0.16, 0.32, 0.78)
        horizon = (0.78, 0.86, 0.98)
        colour = lerp(horizon, zenith, math.pow(y, 0.55))
    else:
        near = (0.42, 0.39, 0.34)
        far = (0.20, 0.19, 0.17)
        colour = lerp(near, far, math.pow(-y, 0.6))
        # A soft haze line where the ground meets the sky.
        haze = math.exp(y * 40.0)
        colour = lerp(colour, (0.72, 0.76, 0.82), haze * 0.6)
    sun = normalize(SUN)
    cos_angle = x * sun[0] + y * sun[1] + z * sun[2]
    angle = math.acos(max(-1.0, min(1.0, cos_angle)))
    if angle < SUN_RADIUS:
        return SUN_RADIANCE
    glow = math.exp(-(angle - SUN_RADIUS) * 9.0) * 1.6
    return tuple(c + glow * s for c, s in zip(colour, (1.0, 0.92, 0.75)))


def pixel_direction(px, py):
    """Direction of an equirectangular pixel: x runs once round the azimuth, y from the zenith
    down to the nadir."""
    phi = (px + 0.5) / SKY_WIDTH * 2.0 * math.pi  # azimuth
    theta = (py + 0.5) / SKY_HEIGHT * math.pi  # from the zenith
    sin_t = math.sin(theta)
    return (math.sin(phi) * sin_t, math.cos(theta), math.cos(phi) * sin_t)


def to_rgbe(rgb):
    v = max(rgb)
    if v < 1e-32:
        return (0, 0, 0, 0)
    mantissa, exponent = math.frexp(v)
    scale = mantissa * 256.0 / v
    return (int(rgb[0] * scale), int(rgb[1] * scale), int(rgb[2] * scale), exponent + 128)


def rle_channel(data):
    """One channel of a new-style scanline: runs (128 + n, value) and literals (n, values...)."""
    out = bytearray()
    i = 0
    n = len(data)
    while i < n:
        run = 1
        while i + run < n and run < 127 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes((128 + run, data[i]))
            i += run
            continue
        j = i
        while j < n and j - i < 128:
            k = 1
            while j + k < n and k < 3 and data[j + k] == data[j]:
                k += 1
            if k >= 3:
                break
            j += 1
        out.append(j - i)
        out += bytes(data[i:j])
        i = j
    return out


def unrle_channel(data, pos, width):
    values = bytearray()
    while len(values) < width:
        count = data[pos]
        pos += 1
        if count > 128:
            values += bytes((data[pos],)) * (count - 128)
            pos += 1
        else:
            if count == 0:
                raise ValueError("empty literal")
            values += data[pos:pos + count]
            pos += count
    if len(values) != width:
        raise ValueError("scanline overrun")
    return values, pos


def make_sky(path):
    header = ("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (SKY_HEIGHT, SKY_WIDTH))
    out = bytearray(header.encode("ascii"))
    scanlines = []
    for py in range(SKY_HEIGHT):
        pixels = [to_rgbe(sky_radiance(pixel_direction(px, py))) for px in range(SKY_WIDTH)]
        channels = [bytes(p[c] for p in pixels) for c in range(4)]
        scanlines.append(channels)
        out += bytes((2, 2, SKY_WIDTH >> 8, SKY_WIDTH & 0xFF))
        for channel in channels:
            out += rle_channel(channel)
    # Decode what was written and compare, so a broken encoder never ships a picture.
    pos = len(header)
    for channels in scanlines:
        if bytes(out[pos:pos + 4]) != bytes((2, 2, SKY_WIDTH >> 8, SKY_WIDTH & 0xFF)):
            raise ValueError("bad scanline header")
        pos += 4
        for channel in channels:
            decoded, pos = unrle_channel(out, pos, SKY_WIDTH)
            if bytes(decoded) != channel:
                raise ValueError("run-length round trip failed")
    if pos != len(out):
        raise ValueError("trailing bytes")
    with open(path, "wb") as f:
        f.write(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    images = os.path.join(root, "quickview", "images")
    os.makedirs(images, exist_ok=True)
    make_texture(os.path.join(images, "model.bmp"))
    make_sky(os.path.join(images, "skybox.hdr"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
