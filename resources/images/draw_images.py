#!/usr/bin/env python3
"""Draws the program's pictures (button, menu and program icons) as PNG files.

Plain Python, no image library: every picture is a few filled shapes in a unit square,
rasterised with 4 x 4 supersampling. Run it from any folder; it writes beside itself.
The PNGs are committed so that the build needs no Python.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# Shapes: each is a predicate inside(x, y) over the unit square (y grows downwards).
def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry, degrees=0.0):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * ca + dy * sa
        v = -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def capsule(x0, y0, x1, y1, half_width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width
    return inside


def arc(cx, cy, radius, half_width, start_deg, end_deg):
    """A stroked arc with round ends; angles clockwise from 3 o'clock (screen coordinates)."""
    def angle_in(a):
        a = (a - start_deg) % 360.0
        return a <= (end_deg - start_deg) % 360.0

    ends = []
    for deg in (start_deg, end_deg):
        r = math.radians(deg)
        ends.append(circle(cx + radius * math.cos(r), cy + radius * math.sin(r), half_width))

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) <= half_width and angle_in(math.degrees(math.atan2(y - cy, x - cx))):
            return True
        return any(e(x, y) for e in ends)
    return inside


def star(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


def render(layers, size, height=None, samples=SAMPLES):
    """layers: list of (shape, colour) painted in order; returns RGBA rows.

    A picture of width size and the given height (square when none) is measured in units of
    its height: x runs from 0 to size / height, y from 0 to 1.
    """
    width, height = size, height or size
    rows = []
    n = samples
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / height
                    y = (py + (sy + 0.5) / n) / height
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None and colour[3] > 0:
                        acc[0] += colour[0] * colour[3]
                        acc[1] += colour[1] * colour[3]
                        acc[2] += colour[2] * colour[3]
                        acc[3] += colour[3]
            a = acc[3] / (n * n)
            if a > 0:
                r, g, b = (acc[i] / acc[3] for i in range(3))
            else:
                r = g = b = 0
            row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, rows, size, height=None):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, height or size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def colour(text, alpha=1.0):
    return hex_rgb(text) + (alpha,)


BLUE = colour("#2a6db5")
GREEN = colour("#2e8b3e")
RED = colour("#c23b2e")
WHITE = colour("#ffffff")
CLEAR = (0, 0, 0, 0.0)

PICTURES = {
    "play": [(polygon([(0.26, 0.15), (0.26, 0.85), (0.86, 0.5)]), GREEN)],
    "pause": [(round_rect(0.22, 0.16, 0.42, 0.84, 0.05), BLUE),
              (round_rect(0.58, 0.16, 0.78, 0.84, 0.05), BLUE)],
    "stop": [(round_rect(0.18, 0.18, 0.82, 0.82, 0.08), RED)],
    "fast-backward": [(polygon([(0.5, 0.2), (0.5, 0.8), (0.06, 0.5)]), BLUE),
                      (polygon([(0.94, 0.2), (0.94, 0.8), (0.5, 0.5)]), BLUE)],
    "fast": [(polygon([(0.06, 0.2), (0.06, 0.8), (0.5, 0.5)]), BLUE),
             (polygon([(0.5, 0.2), (0.5, 0.8), (0.94, 0.5)]), BLUE)],
    "previous": [(round_rect(0.14, 0.18, 0.28, 0.82, 0.04), BLUE),
                 (polygon([(0.86, 0.18), (0.86, 0.82), (0.3, 0.5)]), BLUE)],
    "next": [(polygon([(0.14, 0.18), (0.14, 0.82), (0.7, 0.5)]), BLUE),
             (round_rect(0.72, 0.18, 0.86, 0.82, 0.04), BLUE)],
    "star": [(star(0.5, 0.53, 0.46, 0.19), colour("#d99100")),
             (star(0.5, 0.53, 0.38, 0.155), colour("#f7c325"))],
    "folder": [(round_rect(0.06, 0.16, 0.46, 0.36, 0.04), colour("#c98a12")),
               (round_rect(0.06, 0.24, 0.94, 0.84, 0.05), colour("#c98a12")),
               (round_rect(0.06, 0.34, 0.94, 0.84, 0.05), colour("#f2b632"))],
    "help": [(circle(0.5, 0.5, 0.46), BLUE),
             (arc(0.5, 0.38, 0.15, 0.065, 180, 90), WHITE),
             (capsule(0.5, 0.53, 0.5, 0.6, 0.065), WHITE),
             (circle(0.5, 0.77, 0.07), WHITE)],
    "feedback": [(round_rect(0.06, 0.12, 0.94, 0.7, 0.12), colour("#3d8fd1")),
                 (polygon([(0.22, 0.6), (0.46, 0.66), (0.18, 0.9)]), colour("#3d8fd1")),
                 (circle(0.3, 0.41, 0.065), WHITE),
                 (circle(0.5, 0.41, 0.065), WHITE),
                 (circle(0.7, 0.41, 0.065), WHITE)],
    "about": [(circle(0.5, 0.5, 0.46), BLUE),
              (circle(0.5, 0.27, 0.075), WHITE),
              (capsule(0.5, 0.45, 0.5, 0.76, 0.07), WHITE)],
    "exit": [(arc(0.5, 0.54, 0.32, 0.075, 300, 240), RED),
             (capsule(0.5, 0.1, 0.5, 0.48, 0.075), RED)],
    "velmora": [(circle(0.5, 0.5, 0.48), colour("#27408b")),
                (circle(0.5, 0.5, 0.42), colour("#3b6fd6")),
                (ellipse(0.4, 0.7, 0.13, 0.09, -25), WHITE),
                (capsule(0.5, 0.26, 0.5, 0.68, 0.035), WHITE),
                (polygon([(0.465, 0.22), (0.535, 0.22), (0.72, 0.4), (0.66, 0.44), (0.535, 0.33)]),
                 WHITE)],
}

SIZES = {"velmora": (16, 32, 64, 128)}
DEFAULT_SIZES = (16, 32, 96)


def sine_band(x0, x1, mid, amplitude, periods, half_width):
    """A thick wave from x0 to x1 around the line y = mid."""
    def inside(x, y):
        if x < x0 or x > x1:
            return False
        t = (x - x0) / (x1 - x0)
        return abs(y - (mid + amplitude * math.sin(2 * math.pi * periods * t))) <= half_width
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


# The maker's windows: the feedback marks, the Info button's arrow, the maker's logo and the
# about box's hidden picture. Sizes are the 1x logical sizes; each is drawn at 2x as well.
LIME = colour("#32cd32")
NIGHT = colour("#0b1633")
MOON = colour("#f4e9b8")


def face(skin, dark, smiling):
    mouth = (arc(0.5, 0.5, 0.25, 0.05, 30, 150) if smiling
             else arc(0.5, 0.86, 0.25, 0.05, 225, 315))
    return [(circle(0.5, 0.5, 0.46), dark), (circle(0.5, 0.5, 0.41), skin),
            (ellipse(0.35, 0.38, 0.055, 0.08), dark), (ellipse(0.65, 0.38, 0.055, 0.08), dark),
            (mouth, dark)]


def hidden_picture():
    w = 324 / 220
    layers = [(rect(0, 0, w, 1), NIGHT), (rect(0, 0.55, w, 1), colour("#13244f")),
              (circle(1.18, 0.22, 0.11), MOON), (circle(1.23, 0.19, 0.1), NIGHT)]
    for sx, sy in ((0.12, 0.12), (0.33, 0.25), (0.52, 0.08), (0.71, 0.3), (0.9, 0.14),
                   (1.38, 0.36), (0.22, 0.42), (1.02, 0.44)):
        layers.append((star(sx, sy, 0.028, 0.011), colour("#dfe8ff")))
    layers += [(ellipse(0.25, 1.08, 0.6, 0.36), colour("#1c3b2a")),
               (ellipse(1.15, 1.12, 0.7, 0.4), colour("#24503a")),
               (ellipse(0.58, 0.7, 0.085, 0.06, -25), LIME),
               (capsule(0.655, 0.33, 0.655, 0.68, 0.018), LIME),
               (ellipse(0.88, 0.64, 0.085, 0.06, -25), LIME),
               (capsule(0.955, 0.27, 0.955, 0.62, 0.018), LIME),
               (polygon([(0.637, 0.3), (0.973, 0.24), (0.973, 0.32), (0.637, 0.38)]), LIME)]
    return layers


def logo():
    w = 300 / 60
    layers = [(circle(0.5, 0.5, 0.46), colour("#3b6fd6")), (circle(0.5, 0.5, 0.3), CLEAR)]
    layers.append((polygon([(0.3, 0.3), (0.42, 0.3), (0.5, 0.58), (0.58, 0.3), (0.7, 0.3),
                            (0.55, 0.74), (0.45, 0.74)]), WHITE))
    layers.append((sine_band(1.1, w - 0.1, 0.5, 0.22, 3.0, 0.07), colour("#6fa0ff")))
    layers.append((sine_band(1.1, w - 0.1, 0.5, 0.12, 5.0, 0.035), LIME))
    return layers


SERVICE_PICTURES = {
    "like": (face(colour("#ffd34d"), colour("#2e8b3e"), True), 32, 32),
    "dislike": (face(colour("#ffd34d"), colour("#c23b2e"), False), 32, 32),
    "arrow": ([(polygon([(0.2, 0.35), (0.8, 0.35), (0.5, 0.7)]), WHITE)], 12, 12),
    "logo": (logo(), 300, 60),
    "egg": (hidden_picture(), 324, 220),
}


def main():
    for name, layers in PICTURES.items():
        for size in SIZES.get(name, DEFAULT_SIZES):
            path = os.path.join(HERE, f"{name}-{size}.png")
            write_png(path, render(layers, size), size)
            print(path)
    folder = os.path.join(HERE, "services")
    os.makedirs(folder, exist_ok=True)
    for name, (layers, width, height) in SERVICE_PICTURES.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            path = os.path.join(folder, f"{name}{suffix}.png")
            # Large pictures are sampled more thinly: their pixels are small already.
            samples = SAMPLES if width * height * scale * scale < 20000 else 2
            write_png(path, render(layers, width * scale, height * scale, samples),
                      width * scale, height * scale)
            print(path)


if __name__ == "__main__":
    main()
