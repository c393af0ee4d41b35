#!/usr/bin/env python3
"""Draws the Outpost's intro film and encodes it as Ogg Theora with a Vorbis sound track.

The pictures are drawn here with Python 3's standard library only: a title card, then a map of
the outpost read from content/scenes/Outpost.json (every solid block seen from above) that the
view pans across while the objectives blink, then the title again as it fades out. The sound is
a low drone with a radio beep per objective. ffmpeg (Debian's, built with libtheora and
libvorbis) does the encoding; it is only a tool here, nothing of it ships.

    python3 tools/make_intro_film.py             # writes content/films/outpost_intro.ogv
    python3 tools/make_intro_film.py --out F.ogv

Everything is deterministic: running it again draws the same pictures and the same sound.
"""

import argparse
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 512, 288  # both multiples of 16, as Theora codes them
FPS = 24
SECONDS = 6.0
RATE = 22050

# A 5 x 7 pixel font for the few letters the film writes.
FONT = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self, colour):
        self.pixels = bytearray(bytes(colour) * (WIDTH * HEIGHT))

    def rect(self, x0, y0, x1, y1, colour):
        x0, x1 = max(0, int(x0)), min(WIDTH, int(x1))
        y0, y1 = max(0, int(y0)), min(HEIGHT, int(y1))
        if x0 >= x1 or y0 >= y1:
            return
        row = bytes(colour) * (x1 - x0)
        for y in range(y0, y1):
            start = (y * WIDTH + x0) * 3
            self.pixels[start:start + len(row)] = row

    def text(self, message, centre_x, centre_y, scale, colour):
        width = len(message) * 6 * scale - scale
        left = centre_x - width / 2
        top = centre_y - 7 * scale / 2
        for i, letter in enumerate(message):
            for gy, line in enumerate(FONT[letter]):
                for gx, bit in enumerate(line):
                    if bit == "1":
                        x = left + (i * 6 + gx) * scale
                        y = top + gy * scale
                        self.rect(x, y, x + scale, y + scale, colour)

    def fade(self, amount):
        """Towards black: 0 leaves it, 1 is black."""
        keep = max(0.0, min(1.0, 1.0 - amount))
        table = bytes(int(v * keep) for v in range(256))
        self.pixels = bytearray(self.pixels.translate(table))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def outpost_blocks():
    """Every block of the Outpost seen from above: (x, z, size x, size z, colour)."""
    with open(os.path.join(ROOT, "content/scenes/Outpost.json")) as f:
        scene = json.load(f)
    blocks = []
    for obj in scene["objects"]:
        renderer = next((c for c in obj.get("components", []) if c["type"] == "MeshRenderer"),
                        None)
        if not renderer or "position" not in obj:
            continue
        x, _, z = obj["position"]
        sx, _, sz = obj.get("scale", [1, 1, 1])
        if sx * sz > 5000:  # the ground itself
            continue
        colour = renderer.get("fields", {}).get("material", {}).get("color", [0.5, 0.5, 0.5])
        blocks.append((x, z, sx, sz, tuple(int(255 * c) for c in colour[:3])))
    return blocks


def objectives():
    with open(os.path.join(ROOT, "content/scenes/Outpost.json")) as f:
        scene = json.load(f)
    places = []
    for obj in scene["objects"]:
        if (obj.get("id") or "").startswith("marker") and "position" in obj:
            places.append((obj["position"][0], obj["position"][2]))
    return places


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def draw_map(picture, blocks, places, centre, zoom, blink):
    """The outpost from above, north up, `zoom` pixels a metre around `centre` (x, z)."""
    cx, cz = centre

    def to_screen(x, z):
        return WIDTH / 2 + (x - cx) * zoom, HEIGHT / 2 - (z - cz) * zoom

    # The grid of a paper map.
    for metre in range(-60, 61, 10):
        gx, _ = to_screen(metre, 0)
        _, gy = to_screen(0, metre)
        picture.rect(gx, 0, gx + 1, HEIGHT, (86, 96, 70))
        picture.rect(0, gy, WIDTH, gy + 1, (86, 96, 70))
    for x, z, sx, sz, colour in blocks:
        x0, y0 = to_screen(x - sx / 2, z + sz / 2)
        x1, y1 = to_screen(x + sx / 2, z - sz / 2)
        picture.rect(x0, y0, max(x1, x0 + 1), max(y1, y0 + 1), colour)
    for i, (x, z) in enumerate(places):
        if (blink + i) % 2:
            continue
        sx, sy = to_screen(x, z)
        picture.rect(sx - 4, sy - 4, sx + 4, sy + 4, (220, 40, 30))


def frame(index, blocks, places):
    t = index / FPS
    if t < 2.0:
        # Title card: the name comes up out of the dark.
        picture = Picture((22, 26, 20))
        colour = mix((22, 26, 20), (230, 214, 160), smooth(t / 1.2))
        picture.text("OUTPOST", WIDTH / 2, HEIGHT / 2 - 16, 9, colour)
        picture.text("LONGWATCH", WIDTH / 2, HEIGHT / 2 + 44, 3, mix((22, 26, 20),
                                                                       (150, 160, 120),
                                                                       smooth((t - 0.6) / 1.0)))
        return picture
    if t < 5.0:
        # The map: from the south gate up the road to the compound, closing in.
        p = smooth((t - 2.0) / 3.0)
        picture = Picture((58, 66, 48))
        centre = (0.0 + 8.0 * p, -40.0 + 55.0 * p)
        draw_map(picture, blocks, places, centre, 2.2 + 2.0 * p, int(t * 4))
        picture.text("OUTPOST", 80, 20, 2, (230, 214, 160))
        if t < 2.3:
            picture.fade(1.0 - (t - 2.0) / 0.3)
        return picture
    # The title again, going out.
    picture = Picture((22, 26, 20))
    picture.text("OUTPOST", WIDTH / 2, HEIGHT / 2, 9, (230, 214, 160))
    picture.fade(smooth((t - 5.0) / 1.0))
    return picture


def sound():
    """A low drone rising in the title, a radio beep per objective over the map."""
    rng = random.Random(7)
    count = int(SECONDS * RATE)
    samples = []
    beeps = [2.2 + 0.45 * i for i in range(6)]
    for n in range(count):
        t = n / RATE
        swell = min(1.0, t / 1.5) * min(1.0, (SECONDS - t) / 1.0)
        drone = 0.25 * math.sin(2 * math.pi * 55 * t) + 0.12 * math.sin(2 * math.pi * 82.5 * t)
        hiss = 0.03 * (rng.random() * 2 - 1)
        beep = 0.0
        for start in beeps:
            if start <= t < start + 0.12:
                beep = 0.3 * math.sin(2 * math.pi * 1320 * t) * (1 - (t - start) / 0.12)
        samples.append(max(-1.0, min(1.0, swell * (drone + hiss) + beep)))
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "content/films/outpost_intro.ogv"))
    args = parser.parse_args()

    blocks = outpost_blocks()
    places = objectives()
    with tempfile.TemporaryDirectory() as work:
        track = os.path.join(work, "track.wav")
        with wave.open(track, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(s * 32000)) for s in sound()))
        encoder = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
             "-s", f"{WIDTH}x{HEIGHT}", "-r", str(FPS), "-i", "-", "-i", track,
             "-c:v", "libtheora", "-q:v", "6", "-c:a", "libvorbis", "-q:a", "2",
             "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
             "-flags:a", "+bitexact", args.out],
            stdin=subprocess.PIPE)
        for index in range(int(SECONDS * FPS)):
            encoder.stdin.write(bytes(frame(index, blocks, places).pixels))
        encoder.stdin.close()
        if encoder.wait() != 0:
            sys.exit("ffmpeg failed; it needs libtheora and libvorbis (Debian's ffmpeg has both)")
    print(f"{args.out}: {os.path.getsize(args.out)} bytes, {SECONDS} s at {FPS} frames a second")


if __name__ == "__main__":
    main()
