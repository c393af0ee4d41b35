#!/usr/bin/env python3
"""Makes the game's surface textures, their normal maps, the sky gradient and the scope mask.

Everything is drawn from code here (seeded noise, no source images), so the PNGs under
content/textures/ can be made again at any time:

    python3 tools/make_textures.py            # writes content/textures/
    python3 tools/make_textures.py OUT_DIR    # somewhere else

Plain Python 3 only (zlib for PNG), so it runs wherever the game builds. Surface textures tile:
the noise lattice wraps at the image's edge.
"""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 256  # surface textures: small, because a software rasteriser samples them


# --- PNG -------------------------------------------------------------------------------------------


def write_png(path, width, height, rows, channels):
    """rows: list of bytearrays, top row first, `channels` bytes a pixel (3 RGB, 4 RGBA)."""
    colour_type = {3: 2, 4: 6}[channels]
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def to_byte(v):
    return max(0, min(255, int(round(v * 255.0))))


# --- noise -----------------------------------------------------------------------------------------


class TileNoise:
    """Value noise on a lattice that wraps every `period` cells, so the texture tiles."""

    def __init__(self, seed, period):
        rng = random.Random(seed)
        self.period = period
        self.values = [rng.random() for _ in range(period * period)]

    def at(self, x, y):
        p = self.period
        x0 = math.floor(x)
        y0 = math.floor(y)
        fx = x - x0
        fy = y - y0
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        x0 %= p
        y0 %= p
        x1 = (x0 + 1) % p
        y1 = (y0 + 1) % p
        v = self.values
        a = v[y0 * p + x0] + (v[y0 * p + x1] - v[y0 * p + x0]) * fx
        b = v[y1 * p + x0] + (v[y1 * p + x1] - v[y1 * p + x0]) * fx
        return a + (b - a) * fy


def fbm_field(seed, base_cells, octaves, gain=0.5, size=SIZE):
    """Fractal noise, 0..1, as a size x size list of rows."""
    layers = [TileNoise(seed * 31 + i, base_cells << i) for i in range(octaves)]
    total = sum(gain**i for i in range(octaves))
    field = []
    for y in range(size):
        row = []
        for x in range(size):
            s = 0.0
            amp = 1.0
            for i, layer in enumerate(layers):
                scale = (base_cells << i) / size
                s += layer.at(x * scale, y * scale) * amp
                amp *= gain
            row.append(s / total)
        field.append(row)
    return field


def lerp(a, b, t):
    return a + (b - a) * t


def mix3(c0, c1, t):
    return tuple(lerp(c0[i], c1[i], t) for i in range(3))


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


# --- surfaces --------------------------------------------------------------------------------------
# Each returns (albedo rows of RGB floats, height rows 0..1, bump strength).


def concrete():
    base = fbm_field(1, 4, 5)
    pits = fbm_field(2, 32, 2)
    stains = fbm_field(3, 2, 3)
    albedo, height = [], []
    for y in range(SIZE):
        arow, hrow = [], []
        for x in range(SIZE):
            b = base[y][x]
            pit = 1.0 if pits[y][x] < 0.22 else 0.0
            g = 0.52 + (b - 0.5) * 0.35 - pit * 0.12 - smoothstep(0.55, 0.8, stains[y][x]) * 0.08
            # Form-work seam every half tile.
            seam = 1.0 if (y % 128) < 2 else 0.0
            g -= seam * 0.10
            arow.append((g * 1.0, g * 0.98, g * 0.94))
            hrow.append(b * 0.6 - pit * 0.35 - seam * 0.5)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 3.0


def metal():
    streak = [TileNoise(10, 64), TileNoise(11, 16)]
    blotch = fbm_field(12, 4, 4)
    albedo, height = [], []
    for y in range(SIZE):
        arow, hrow = [], []
        for x in range(SIZE):
            # Brushed: noise stretched along x.
            s = streak[0].at(x / SIZE * 4, y / SIZE * 64) * 0.6 + streak[1].at(
                x / SIZE * 2, y / SIZE * 16) * 0.4
            px, py = x % 128, y % 128
            seam = 1.0 if px < 2 or py < 2 else 0.0
            rivet = 0.0
            for cx in (8, 120):
                for cy in (8, 120):
                    if (px - cx) ** 2 + (py - cy) ** 2 < 9:
                        rivet = 1.0
            g = 0.46 + (s - 0.5) * 0.12 + (blotch[y][x] - 0.5) * 0.15 - seam * 0.18 + rivet * 0.1
            arow.append((g * 0.92, g * 0.97, g * 1.02))
            hrow.append(s * 0.15 - seam * 0.8 + rivet * 0.8)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 2.5


def wood():
    grain = TileNoise(20, 8)
    fine = TileNoise(21, 64)
    board_tone = random.Random(22)
    tones = [0.85 + board_tone.random() * 0.3 for _ in range(8)]
    albedo, height = [], []
    board_h = SIZE // 4  # four boards across the tile
    for y in range(SIZE):
        arow, hrow = [], []
        board = y // board_h
        for x in range(SIZE):
            w = grain.at(x / SIZE * 2 + board * 1.7, y / SIZE * 8) * 6.0
            rings = 0.5 + 0.5 * math.sin((y / SIZE * 40.0) + w * 2.0 + board * 3.0)
            f = fine.at(x / SIZE * 64, y / SIZE * 8)
            gap = 1.0 if (y % board_h) < 2 else 0.0
            t = tones[board]
            r = (0.50 + rings * 0.12 + f * 0.05) * t
            g = (0.34 + rings * 0.08 + f * 0.03) * t
            b = (0.20 + rings * 0.04) * t
            if gap:
                r, g, b = r * 0.35, g * 0.35, b * 0.35
            arow.append((r, g, b))
            hrow.append(rings * 0.2 + f * 0.1 - gap * 0.9)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 3.0


def sand():
    base = fbm_field(30, 4, 5)
    grains = fbm_field(31, 64, 2)
    ripple = TileNoise(32, 4)
    albedo, height = [], []
    for y in range(SIZE):
        arow, hrow = [], []
        for x in range(SIZE):
            warp = ripple.at(x / SIZE * 4, y / SIZE * 4) * 3.0
            rip = 0.5 + 0.5 * math.sin((x + y * 0.3) / SIZE * 2 * math.pi * 6 + warp)
            b = base[y][x]
            gr = grains[y][x]
            t = 0.85 + (b - 0.5) * 0.4 + (gr - 0.5) * 0.15
            arow.append((0.80 * t, 0.68 * t, 0.48 * t))
            hrow.append(rip * 0.35 + b * 0.4 + gr * 0.25)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 2.0


def foliage():
    leaves = fbm_field(40, 16, 3, gain=0.6)
    clumps = fbm_field(41, 4, 3)
    albedo, height = [], []
    dark = (0.10, 0.22, 0.07)
    mid = (0.22, 0.40, 0.12)
    light = (0.45, 0.58, 0.22)
    for y in range(SIZE):
        arow, hrow = [], []
        for x in range(SIZE):
            l = leaves[y][x]
            c = clumps[y][x]
            t = smoothstep(0.3, 0.75, l * 0.7 + c * 0.3)
            col = mix3(dark, mid, t) if t < 0.7 else mix3(mid, light, (t - 0.7) / 0.3)
            arow.append(col)
            hrow.append(t)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 4.0


def camouflage():
    a = fbm_field(50, 4, 4)
    b = fbm_field(51, 4, 4)
    fine = fbm_field(52, 64, 1)
    colours = [(0.33, 0.30, 0.22), (0.22, 0.28, 0.15), (0.40, 0.36, 0.24), (0.10, 0.10, 0.08)]
    albedo, height = [], []
    for y in range(SIZE):
        arow, hrow = [], []
        for x in range(SIZE):
            i = 0
            if a[y][x] > 0.55:
                i = 1
            if b[y][x] > 0.58:
                i = 2
            if a[y][x] < 0.38 and b[y][x] < 0.45:
                i = 3
            weave = ((x // 2 + y // 2) % 2) * 0.03
            k = 1.0 + (fine[y][x] - 0.5) * 0.15 + weave
            c = colours[i]
            arow.append((c[0] * k, c[1] * k, c[2] * k))
            hrow.append(fine[y][x] * 0.5 + weave * 4.0)
        albedo.append(arow)
        height.append(hrow)
    return albedo, height, 1.5


def normal_rows(height, strength):
    """Tangent-space normal map from a tiling height field: +x right, +y up the image."""
    n = len(height)
    rows = []
    for y in range(n):
        row = bytearray()
        for x in range(n):
            dx = height[y][(x + 1) % n] - height[y][(x - 1) % n]
            # Image rows go down, the normal map's +y goes up.
            dy = height[(y - 1) % n][x] - height[(y + 1) % n][x]
            nx, ny, nz = -dx * strength, -dy * strength, 1.0
            inv = 1.0 / math.sqrt(nx * nx + ny * ny + nz * nz)
            row += bytes((to_byte(nx * inv * 0.5 + 0.5), to_byte(ny * inv * 0.5 + 0.5),
                          to_byte(nz * inv * 0.5 + 0.5)))
        rows.append(row)
    return rows


def albedo_rows(albedo):
    return [bytearray(b for c in row for b in (to_byte(c[0]), to_byte(c[1]), to_byte(c[2])))
            for row in albedo]


# --- sky and scope ---------------------------------------------------------------------------------


def sky(out):
    """A vertical gradient: zenith at the top row, the horizon at the middle, haze below."""
    h = 256
    zenith = (0.22, 0.42, 0.72)
    horizon = (0.72, 0.80, 0.86)
    below = (0.56, 0.55, 0.50)
    rows = []
    for y in range(h):
        v = y / (h - 1)  # 0 top .. 1 bottom; 0.5 is the horizon
        if v < 0.5:
            t = (0.5 - v) / 0.5
            c = mix3(horizon, zenith, t ** 0.6)
        else:
            c = mix3(horizon, below, smoothstep(0.5, 0.6, v))
        rows.append(bytearray(b for _ in range(4) for b in (to_byte(c[0]), to_byte(c[1]),
                                                             to_byte(c[2]))))
    write_png(os.path.join(out, "sky.png"), 4, h, rows, 3)


def scope_mask(out):
    """The rifle scope: black outside a circle with a soft, anti-aliased rim, a darkening ring
    just inside it, and the reticle: fine cross lines with thicker posts towards the rim and mil
    dots along both lines. Transparent where the view shows through."""
    n = 1024
    c = (n - 1) / 2.0
    radius = n / 2.0 - 2.0  # leaves black corners touching the image's edge
    rim = 2.5  # pixels of anti-aliased edge
    dot_spacing = radius / 6.0
    rows = []
    for y in range(n):
        row = bytearray()
        dy = y - c
        for x in range(n):
            dx = x - c
            r = math.sqrt(dx * dx + dy * dy)
            # Coverage of the lens by the pixel: 1 inside, 0 outside, smooth over `rim` pixels.
            lens = max(0.0, min(1.0, (radius - r) / rim + 0.5))
            shade = smoothstep(radius * 0.80, radius, r) * 0.55  # the tube's shadow on the glass
            alpha = 1.0 - lens * (1.0 - shade)
            ax, ay = abs(dx), abs(dy)
            line = 0.0
            # Fine cross lines, 1.6 px wide (anti-aliased), thick posts from 0.55 of the radius.
            for along, across in ((ax, ay), (ay, ax)):
                width = 1.6 if along < radius * 0.55 else 7.0
                cover = max(0.0, min(1.0, width / 2.0 - across + 0.5))
                line = max(line, cover)
            # Mil dots on both lines.
            for k in range(1, 5):
                d = k * dot_spacing
                for px, py in ((d, 0.0), (-d, 0.0), (0.0, d), (0.0, -d)):
                    dd = math.sqrt((dx - px) ** 2 + (dy - py) ** 2)
                    line = max(line, max(0.0, min(1.0, 5.0 - dd + 0.5)))
            alpha = max(alpha, line * lens * 0.92)
            row += bytes((0, 0, 0, to_byte(alpha)))
        rows.append(row)
    write_png(os.path.join(out, "ui", "scope.png"), n, n, rows, 4)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "textures")
    surfaces = {"concrete": concrete, "metal": metal, "wood": wood, "sand": sand,
                "foliage": foliage, "camouflage": camouflage}
    for name, make in surfaces.items():
        albedo, height, strength = make()
        write_png(os.path.join(out, "surfaces", name + ".png"), SIZE, SIZE, albedo_rows(albedo), 3)
        write_png(os.path.join(out, "surfaces", name + "_normal.png"), SIZE, SIZE,
                  normal_rows(height, strength), 3)
        print("made", name)
    sky(out)
    scope_mask(out)
    print("made sky and scope")


if __name__ == "__main__":
    main()
