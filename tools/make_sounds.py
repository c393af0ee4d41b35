#!/usr/bin/env python3
"""Synthesises the game's sound effects and menu music into content/sfx/.

Every file is mono, 22050 Hz, 16-bit PCM WAV. Only the standard library is used, and every
random source is seeded, so running the tool again writes the same bytes.

    python3 tools/make_sounds.py            # writes content/sfx/*.wav
    python3 tools/make_sounds.py --out DIR  # somewhere else
    python3 tools/make_sounds.py --list     # names, lengths and sizes only

Loops (alarm, unlock_hum, door_slide, menu_music) are built on a ring: whatever rings past the
end is added back at the start, so the last sample runs straight into the first.
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


# --------------------------------------------------------------------------------------------
# Building blocks: lists of floats in -1..1.


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def noise(seconds, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(int(round(seconds * RATE)))]


def lowpass(samples, cutoff):
    """One-pole low-pass; `cutoff` in Hz, or a function of the sample index."""
    out = []
    y = 0.0
    fixed = not callable(cutoff)
    a = 1.0 - math.exp(-TAU * cutoff / RATE) if fixed else 0.0
    for i, x in enumerate(samples):
        if not fixed:
            a = 1.0 - math.exp(-TAU * cutoff(i) / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def ring_lowpass(samples, cutoff):
    """Low-pass for a loop: the filter runs round once to settle, so the start follows the end."""
    a = 1.0 - math.exp(-TAU * cutoff / RATE)
    y = 0.0
    for x in samples:
        y += a * (x - y)
    out = []
    for x in samples:
        y += a * (x - y)
        out.append(y)
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return [x - l for x, l in zip(samples, low)]


def bandpass(samples, low_cut, high_cut):
    return lowpass(highpass(samples, low_cut), high_cut)


def decay(samples, tau, attack=0.0005):
    """Exponential fall with time constant `tau` seconds after a short linear attack."""
    out = []
    attack_n = max(1, int(attack * RATE))
    for i, x in enumerate(samples):
        t = i / RATE
        env = min(1.0, i / attack_n) * math.exp(-t / tau)
        out.append(x * env)
    return out


def tone(seconds, freq, phase=0.0, shape="sine"):
    """A tone whose frequency may be a function of time in seconds (a sweep)."""
    out = []
    p = phase
    sweep = callable(freq)
    for i in range(int(round(seconds * RATE))):
        f = freq(i / RATE) if sweep else freq
        p += TAU * f / RATE
        s = math.sin(p)
        if shape == "soft_square":
            s = math.tanh(3.0 * s)
        elif shape == "triangle":
            s = 2.0 / math.pi * math.asin(s)
        out.append(s)
    return out


def mix(*layers):
    """Adds (samples, gain, start_seconds) layers into one list long enough for all."""
    length = max(int(round(start * RATE)) + len(s) for s, _, start in layers)
    out = [0.0] * length
    for samples, gain, start in layers:
        offset = int(round(start * RATE))
        for i, x in enumerate(samples):
            out[offset + i] += x * gain
    return out


def ring_mix(length_seconds, layers):
    """Like mix, but on a ring of the given length: tails wrap round to the start (loops)."""
    n = int(round(length_seconds * RATE))
    out = [0.0] * n
    for samples, gain, start in layers:
        offset = int(round(start * RATE))
        for i, x in enumerate(samples):
            out[(offset + i) % n] += x * gain
    return out


def loop_crossfade(samples, fade_seconds):
    """Folds the last `fade_seconds` onto the start so the sound loops without a seam."""
    f = int(fade_seconds * RATE)
    n = len(samples) - f
    out = samples[:n]
    for i in range(f):
        w = i / f
        out[i] = samples[i] * w + samples[n + i] * (1.0 - w)
    return out


def fade_edges(samples, fade_in=0.001, fade_out=0.01):
    out = list(samples)
    a = max(1, int(fade_in * RATE))
    b = max(1, int(fade_out * RATE))
    for i in range(min(a, len(out))):
        out[i] *= i / a
    for i in range(min(b, len(out))):
        out[-1 - i] *= i / b
    return out


def normalise(samples, peak):
    top = max((abs(x) for x in samples), default=0.0)
    if top <= 0.0:
        return list(samples)
    k = peak / top
    return [x * k for x in samples]


def soft_clip(samples, drive=1.5):
    k = math.tanh(drive)
    return [math.tanh(drive * x) / k for x in samples]


def echo(samples, delay, feedback, count, tone_cut=2500.0):
    """Repeats that fall off and dull, as off distant walls."""
    layers = [(samples, 1.0, 0.0)]
    current = samples
    for k in range(1, count + 1):
        current = lowpass(current, tone_cut)
        layers.append((current, feedback ** k, delay * k))
    return mix(*layers)


# --------------------------------------------------------------------------------------------
# Sounds.


def click():
    body = decay(tone(0.04, 2000.0), 0.006)
    tick = decay(highpass(noise(0.01, 1), 3000.0), 0.0015)
    return fade_edges(normalise(mix((body, 0.7, 0.0), (tick, 0.5, 0.0)), 0.6))


def gunshot(length, seed, body_tau, body_cut, thump_hz, thump_tau, crack_gain, tail_gain,
            peak=0.95):
    """A bang: a bright crack, a filtered noise body and a falling low thump."""
    crack = decay(highpass(noise(0.02, seed), 2500.0), 0.002)
    body = decay(lowpass(noise(length, seed + 1), lambda i: body_cut * math.exp(-i / RATE / 0.12)
                         + 300.0), body_tau)
    thump = decay(tone(length, lambda t: thump_hz * (1.0 + 1.5 * math.exp(-t / 0.02))), thump_tau)
    tail = decay(lowpass(noise(length, seed + 2), 900.0), body_tau * 3.0, attack=0.01)
    shot = mix((crack, crack_gain, 0.0), (body, 1.0, 0.0), (thump, 0.9, 0.0), (tail, tail_gain, 0.0))
    return fade_edges(normalise(soft_clip(shot, 1.8), peak), fade_out=0.05)


def pistol_shot():
    return gunshot(0.35, 10, 0.035, 6000.0, 140.0, 0.05, 0.6, 0.25)


def rifle_shot():
    return gunshot(0.5, 20, 0.05, 7000.0, 95.0, 0.07, 0.7, 0.35)


def smg_shot():
    return gunshot(0.25, 30, 0.025, 5000.0, 160.0, 0.035, 0.5, 0.2)


def shotgun_shot():
    return gunshot(0.7, 40, 0.09, 4000.0, 70.0, 0.1, 0.6, 0.5)


def sniper_shot():
    shot = gunshot(0.5, 50, 0.05, 8000.0, 80.0, 0.08, 1.0, 0.3)
    # The crack rolls away over the valley.
    rolled = echo(shot, 0.23, 0.35, 3, tone_cut=1800.0)
    return fade_edges(normalise(rolled, 0.95), fade_out=0.1)


def metal_click(seed, pitch=1.0, tau=0.012):
    """A short metallic contact: bright noise and two ringing partials."""
    n = decay(bandpass(noise(0.06, seed), 1500.0, 6000.0), 0.003)
    ring = mix((decay(tone(0.06, 2600.0 * pitch), tau), 0.5, 0.0),
               (decay(tone(0.06, 4100.0 * pitch), tau * 0.7), 0.3, 0.0))
    return mix((n, 1.0, 0.0), (ring, 1.0, 0.0))


def reload():
    slide = decay(bandpass(noise(0.12, 60), 800.0, 3000.0), 0.05, attack=0.03)
    return fade_edges(normalise(mix(
        (metal_click(61, 0.9), 0.8, 0.05),   # magazine out
        (slide, 0.3, 0.30),                   # magazine in...
        (metal_click(62, 0.8, 0.02), 1.0, 0.45),
        (metal_click(63, 1.1), 0.9, 0.70),    # bolt back
        (metal_click(64, 1.0, 0.018), 1.0, 0.80),  # and home
        (silence(0.9), 0.0, 0.0)), 0.8), fade_out=0.02)


def empty_click():
    return fade_edges(normalise(mix((metal_click(70, 1.3, 0.006), 1.0, 0.0),
                                    (silence(0.08), 0.0, 0.0)), 0.7))


def grenade_explosion():
    length = 1.8
    crack = decay(highpass(noise(0.05, 80), 1500.0), 0.006)
    rumble = decay(lowpass(noise(length, 81), lambda i: 2500.0 * math.exp(-i / RATE / 0.25) + 120.0),
                   0.45, attack=0.004)
    sub = decay(tone(length, lambda t: 45.0 + 60.0 * math.exp(-t / 0.08)), 0.35)
    debris = decay(bandpass(noise(length, 82), 2000.0, 7000.0), 0.5, attack=0.15)
    boom = mix((crack, 0.8, 0.0), (rumble, 1.0, 0.0), (sub, 0.9, 0.0), (debris, 0.08, 0.1))
    return fade_edges(normalise(soft_clip(boom, 2.2), 0.95), fade_out=0.2)


def pickup():
    def blip(freq):
        return decay(tone(0.16, freq, shape="triangle"), 0.06, attack=0.003)
    return fade_edges(normalise(mix((blip(660.0), 1.0, 0.0), (blip(990.0), 1.0, 0.09),
                                    (blip(1320.0), 0.5, 0.16)), 0.6))


def player_hurt():
    thud = decay(tone(0.35, lambda t: 90.0 + 80.0 * math.exp(-t / 0.03)), 0.08)
    # A short, breathy "uh": a falling voiced buzz through two formants.
    buzz = tone(0.3, lambda t: 190.0 - 60.0 * t, shape="soft_square")
    voiced = mix((bandpass(buzz, 500.0, 900.0), 1.0, 0.0), (bandpass(buzz, 1100.0, 1600.0), 0.5, 0.0))
    voiced = decay(voiced, 0.09, attack=0.015)
    breath = decay(bandpass(noise(0.3, 90), 800.0, 3000.0), 0.06, attack=0.01)
    return fade_edges(normalise(mix((thud, 0.9, 0.0), (voiced, 1.0, 0.01), (breath, 0.2, 0.0)), 0.85),
                      fade_out=0.05)


def enemy_shot():
    # The same kind of bang as the player's rifle but from across the yard: duller, with echo.
    shot = gunshot(0.35, 100, 0.04, 3500.0, 110.0, 0.05, 0.3, 0.4, peak=0.7)
    return fade_edges(normalise(echo(lowpass(shot, 3000.0), 0.12, 0.3, 2, 1500.0), 0.7),
                      fade_out=0.05)


def alarm():
    # Two tones, half a second each. Each rings for whole cycles, so phase and loop both meet.
    low = tone(0.5, 660.0, shape="soft_square")
    high = tone(0.5, 880.0, shape="soft_square")
    siren = high + low + high + low
    # A little bite, and a tremolo of whole cycles in the loop.
    shaped = [x * (0.85 + 0.15 * math.sin(TAU * 8.0 * i / RATE)) for i, x in enumerate(siren)]
    return normalise(ring_lowpass(shaped, 4000.0), 0.6)


def unlock_hum():
    length = 2.0
    n = int(length * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        swell = 0.75 + 0.25 * math.sin(TAU * 2.0 * t)  # two swells a second: whole in the loop
        s = (math.sin(TAU * 110.0 * t) + 0.5 * math.sin(TAU * 220.0 * t)
             + 0.25 * math.sin(TAU * 330.0 * t) + 0.12 * math.sin(TAU * 880.0 * t + 0.3))
        out.append(s * swell)
    # The electronics' fizz, folded so the loop has no seam.
    fizz = loop_crossfade(bandpass(noise(length + 0.25, 110), 2000.0, 6000.0), 0.25)
    return normalise(mix((out, 1.0, 0.0), (fizz, 0.06, 0.0)), 0.5)


def door_slide():
    length = 1.5
    fade = 0.3
    rumble = lowpass(noise(length + fade, 120), 350.0)
    scrape = bandpass(noise(length + fade, 121), 900.0, 2500.0)
    body = loop_crossfade(mix((rumble, 1.0, 0.0), (scrape, 0.15, 0.0)), fade)
    motor = [math.sin(TAU * 60.0 * i / RATE) + 0.3 * math.sin(TAU * 120.0 * i / RATE)
             for i in range(len(body))]  # 90 cycles in 1.5 s
    return normalise(mix((body, 1.0, 0.0), (motor, 0.25, 0.0)), 0.6)


def bell(freq, length, tau):
    """A struck bell: the note plus a few inharmonic partials that die faster."""
    partials = ((1.0, 1.0, 1.0), (2.0, 0.5, 0.6), (2.76, 0.3, 0.4), (5.4, 0.12, 0.25))
    return mix(*[(decay(tone(length, freq * ratio), tau * life, attack=0.002), gain, 0.0)
                 for ratio, gain, life in partials])


def objective_chime():
    return fade_edges(normalise(mix((bell(523.25, 1.2, 0.45), 0.8, 0.0),
                                    (bell(659.25, 1.1, 0.45), 0.8, 0.12),
                                    (bell(783.99, 1.0, 0.55), 1.0, 0.24)), 0.7), fade_out=0.1)


def typewriter_tick():
    n = decay(bandpass(noise(0.04, 130), 1200.0, 7000.0), 0.004)
    knock = decay(tone(0.04, 900.0), 0.006)
    return fade_edges(normalise(mix((n, 1.0, 0.0), (knock, 0.4, 0.0)), 0.5))


def note_hz(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    return 440.0 * 2.0 ** ((semis + 12 * (octave - 4)) / 12.0)


def menu_music():
    # 80 beats a minute, four chords of two bars each: 32 beats, 24 s, played on a ring so the
    # last chord's release is heard under the first.
    beat = 0.75
    length = 32 * beat
    chords = [("A2", ["A3", "C4", "E4"]), ("F2", ["F3", "A3", "C4"]),
              ("C3", ["G3", "C4", "E4"]), ("G2", ["G3", "B3", "D4"])]
    layers = []

    def pad_note(freq, seconds, seed):
        # Two detuned soft voices, slow in and out.
        rng = random.Random(seed)
        a = tone(seconds, freq, phase=rng.uniform(0, TAU), shape="triangle")
        b = tone(seconds, freq * 1.004, phase=rng.uniform(0, TAU))
        n = len(a)
        attack, release = int(1.5 * RATE), int(2.0 * RATE)
        out = []
        for i in range(n):
            env = min(1.0, i / attack, (n - i) / release)
            out.append((0.6 * a[i] + 0.4 * b[i]) * env)
        return lowpass(out, 1800.0)

    def pluck(freq, seconds, tau):
        return decay(tone(seconds, freq, shape="triangle"), tau, attack=0.004)

    melody_steps = [0, 2, 1, 2, 0, 1, 2, 1]  # chord tones, one every half bar
    for k, (bass, tones) in enumerate(chords):
        start = k * 8 * beat
        for j, name in enumerate(tones):
            # Each chord rings a beat into the next; on the ring the last one reaches the first.
            layers.append((pad_note(note_hz(name), 9 * beat, 1000 + 10 * k + j), 0.16, start))
        for b in range(4):
            layers.append((pluck(note_hz(bass), 2 * beat, 0.6), 0.35, start + 2 * b * beat))
        for m, step in enumerate(melody_steps):
            freq = note_hz(tones[step]) * 2.0
            at = start + m * beat
            layers.append((pluck(freq, 1.6, 0.35), 0.18, at))
            if m % 2 == 1:  # a softer answer an octave up, off the beat
                layers.append((pluck(freq * 1.5, 1.0, 0.25), 0.06, at + beat * 0.5))
    music = ring_mix(length, layers)
    # A gentle room: a short echo, also on the ring.
    music = ring_mix(length, [(music, 1.0, 0.0), (lowpass(music, 2000.0), 0.25, 0.375),
                              (lowpass(music, 1200.0), 0.1, 0.75)])
    return normalise(music, 0.5)


SOUNDS = [
    ("click", click),
    ("pistol_shot", pistol_shot),
    ("rifle_shot", rifle_shot),
    ("smg_shot", smg_shot),
    ("shotgun_shot", shotgun_shot),
    ("sniper_shot", sniper_shot),
    ("reload", reload),
    ("empty_click", empty_click),
    ("grenade_explosion", grenade_explosion),
    ("pickup", pickup),
    ("player_hurt", player_hurt),
    ("enemy_shot", enemy_shot),
    ("alarm", alarm),
    ("unlock_hum", unlock_hum),
    ("door_slide", door_slide),
    ("objective_chime", objective_chime),
    ("typewriter_tick", typewriter_tick),
    ("menu_music", menu_music),
]

# The whole folder must stay small enough to ship in the phone build.
BUDGET_BYTES = 3 * 1024 * 1024


def write_wav(path, samples):
    ints = [max(-32767, min(32767, int(round(x * 32767.0)))) for x in samples]
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(ints), *ints))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "content", "sfx"),
                        help="folder to write into (default: content/sfx)")
    parser.add_argument("--list", action="store_true", help="print what would be made, write nothing")
    args = parser.parse_args()

    made = [(name, make()) for name, make in SOUNDS]
    total = sum(44 + 2 * len(s) for _, s in made)
    for name, samples in made:
        print("%-18s %6.2f s %8d bytes" % (name + ".wav", len(samples) / RATE, 44 + 2 * len(samples)))
    print("total %d bytes" % total)
    if total > BUDGET_BYTES:
        print("over the budget of %d bytes" % BUDGET_BYTES, file=sys.stderr)
        return 1
    if args.list:
        return 0
    os.makedirs(args.out, exist_ok=True)
    for name, samples in made:
        write_wav(os.path.join(args.out, name + ".wav"), samples)
    return 0


if __name__ == "__main__":
    sys.exit(main())
