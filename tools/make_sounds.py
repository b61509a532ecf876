#!/usr/bin/python3
"""Synthesises the game's sound effects, assets/Resources/Sounds/<name>.wav
(16-bit PCM, mono, 44.1 kHz), from sines, filtered noise and envelopes:

  dig     a soft thud of earth: a low knock that drops in pitch, with a muffled crunch
  pickup  a bright two-step "bloop" as an item sticks to the ball
  throw   a whoosh: noise through a band that sweeps up and back down
  land    a clunk in the cart: a wooden knock with a short metallic ring
  paint   a soft brush swish with a sparkle on top, for a piece being painted
  coin    the coin "ding": two bell notes a fourth apart
  win     a rising major arpeggio that rings out as a chord
  lose    three falling tones and a sagging slide
  buy     a bright pop with a rising shimmer, for an upgrade bought
  music   the loop under play: eight seconds of a bouncy C G Am F at 120 beats
          a minute (bass, soft pad, plucked arpeggio, kick and hat), whose
          ringing tail is folded back onto its start so it loops without a seam

Plain Python (wave, struct, math, random); the noise has a fixed seed, so the
files come out the same on every run. Run: python3 tools/make_sounds.py
"""
import math
import random
import struct
import wave
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "Resources" / "Sounds"
RATE = 44100
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def delayed(track, seconds):
    return silence(seconds) + track


def envelope(n, attack, decay_rate, hold=0.0):
    """Linear attack, optional hold, then exponential decay (per second)."""
    a = max(1, int(attack * RATE))
    h = int(hold * RATE)
    env = []
    for i in range(n):
        if i < a:
            env.append(i / a)
        elif i < a + h:
            env.append(1.0)
        else:
            env.append(math.exp(-decay_rate * (i - a - h) / RATE))
    return env


def tone(freqs, seconds, partials=((1, 1.0),), attack=0.004, decay=6.0, hold=0.0, amp=1.0):
    """A tone whose frequency follows `freqs(t)`; partials are (multiple, level)
    pairs, the higher ones dying faster, as a struck bell's do."""
    n = int(seconds * RATE)
    env = envelope(n, attack, decay, hold)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        phase += TAU * freqs(t) / RATE
        v = 0.0
        for mult, level in partials:
            v += level * math.sin(phase * mult) * math.exp(-decay * (mult - 1) * 0.35 * t)
        out.append(amp * env[i] * v)
    return out


def noise(seconds, seed):
    rnd = random.Random(seed)
    return [rnd.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def lowpass(track, cutoff):
    """One-pole low-pass; `cutoff` in Hz, a number or a function of time."""
    out, y = [], 0.0
    for i, x in enumerate(track):
        c = cutoff(i / RATE) if callable(cutoff) else cutoff
        a = 1 - math.exp(-TAU * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def bandpass(track, centre, q):
    """State-variable band-pass whose centre (Hz) may follow time."""
    out, low, band = [], 0.0, 0.0
    for i, x in enumerate(track):
        c = centre(i / RATE) if callable(centre) else centre
        f = 2 * math.sin(math.pi * min(c, RATE / 6) / RATE)
        high = x - low - band / q
        band += f * high
        low += f * band
        out.append(band)
    return out


def shaped(track, env):
    return [v * e for v, e in zip(track, env)]


def finish(track, peak):
    """Normalise to `peak` and fade the very ends, so every file starts and
    stops at zero."""
    top = max(abs(v) for v in track) or 1.0
    track = [v * peak / top for v in track]
    edge_in, edge_out = int(0.002 * RATE), int(0.012 * RATE)
    for i in range(min(edge_in, len(track))):
        track[i] *= i / edge_in
    for i in range(min(edge_out, len(track))):
        track[-1 - i] *= i / edge_out
    return track


def dig():
    n = 0.26
    knock = tone(lambda t: 55 + 70 * math.exp(-t * 30), n, ((1, 1.0), (2, 0.25)), attack=0.003, decay=16)
    crunch = noise(n, 1)
    crunch = lowpass(crunch, lambda t: 900 * math.exp(-t * 9) + 150)
    crunch = shaped(crunch, envelope(len(crunch), 0.006, 20))
    return finish(mix(knock, [0.9 * v for v in crunch]), 0.7)


def pickup():
    first = tone(lambda t: 620 + 500 * t, 0.09, ((1, 1.0), (2, 0.2)), attack=0.003, decay=14)
    second = tone(lambda t: 930 + 800 * t, 0.16, ((1, 1.0), (2, 0.25), (3, 0.08)), attack=0.003, decay=16)
    return finish(mix(first, delayed(second, 0.06)), 0.6)


def throw():
    n = 0.42
    air = noise(n, 2)
    air = bandpass(air, lambda t: 350 + 1900 * math.sin(math.pi * min(t / n, 1.0)) ** 1.5, 2.5)
    swell = [math.sin(math.pi * min(i / (n * RATE), 1.0)) ** 2 for i in range(len(air))]
    return finish(shaped(air, swell), 0.6)


def land():
    knock = tone(lambda t: 150 - 40 * t, 0.2, ((1, 1.0), (1.6, 0.4)), attack=0.002, decay=24)
    ring = tone(lambda t: 1180, 0.32, ((1, 0.5), (1.58, 0.35), (2.24, 0.25)), attack=0.002, decay=14)
    thump = lowpass(noise(0.05, 3), 1200)
    thump = shaped(thump, envelope(len(thump), 0.001, 70))
    return finish(mix(knock, [0.35 * v for v in ring], [0.6 * v for v in thump]), 0.7)


def paint():
    n = 0.34
    brush = noise(n, 4)
    brush = bandpass(brush, lambda t: 2600 - 1800 * t / n, 1.6)
    brush = shaped(brush, [math.sin(math.pi * i / (n * RATE)) ** 2 for i in range(int(n * RATE))])
    sparkle = tone(lambda t: 1568, 0.3, ((1, 1.0), (2, 0.3)), attack=0.01, decay=11)
    return finish(mix([0.8 * v for v in brush], delayed([0.35 * v for v in sparkle], 0.08)), 0.55)


def coin():
    bell = ((1, 1.0), (2.0, 0.35), (3.0, 0.12), (4.2, 0.05))
    low = tone(lambda t: 987.77, 0.09, bell, attack=0.002, decay=10)  # B5, cut short by the next note
    high = tone(lambda t: 1318.51, 0.42, bell, attack=0.002, decay=8)  # E6, rings out
    return finish(mix(low, delayed(high, 0.075)), 0.6)


def win():
    notes = [523.25, 659.25, 783.99, 1046.50]  # C5 E5 G5 C6
    bell = ((1, 1.0), (2, 0.3), (3, 0.1))
    parts = []
    for k, f in enumerate(notes):
        start = 0.11 * k
        length = 1.35 - start
        parts.append(delayed(tone(lambda t, f=f: f * (1 + 0.003 * math.sin(TAU * 5 * t)), length, bell,
                                  attack=0.01, decay=2.6, amp=0.8 if k < 3 else 0.9), start))
    # The chord's root an octave down, under the last note, gives it body.
    parts.append(delayed(tone(lambda t: 261.63, 1.0, ((1, 1.0), (2, 0.2)), attack=0.03, decay=2.8, amp=0.5), 0.33))
    return finish(mix(*parts), 0.75)


def lose():
    voice = ((1, 1.0), (2, 0.45), (3, 0.25), (4, 0.1))
    steps = [(392.00, 0.0), (329.63, 0.26), (261.63, 0.52)]  # G4 E4 C4
    parts = [delayed(tone(lambda t, f=f: f, 0.3, voice, attack=0.01, decay=5, hold=0.1, amp=0.7), s)
             for f, s in steps]
    slide = tone(lambda t: 246.94 * (1 - 0.18 * min(t / 0.6, 1.0)) * (1 + 0.012 * math.sin(TAU * 6 * t)), 0.75,
                 voice, attack=0.02, decay=3.2, hold=0.2, amp=0.75)
    parts.append(delayed(slide, 0.8))
    return finish(lowpass(mix(*parts), 1800), 0.7)


def buy():
    pop = tone(lambda t: 420 + 900 * min(t / 0.05, 1.0), 0.12, ((1, 1.0), (2, 0.3)), attack=0.002, decay=22)
    bell = ((1, 1.0), (2.0, 0.3), (3.0, 0.1))
    shimmer = [delayed(tone(lambda t, f=f: f, 0.3, bell, attack=0.003, decay=12, amp=0.6), 0.05 + 0.05 * k)
               for k, f in enumerate([1318.51, 1567.98, 2093.00])]  # E6 G6 C7
    return finish(mix(pop, *shimmer), 0.6)


def music():
    bpm, bars = 120, 4
    beat = 60 / bpm
    length = bars * 4 * beat
    # (root, chord tones) per bar, in Hz
    chords = [(130.81, [261.63, 329.63, 392.00]),   # C
              (98.00, [246.94, 293.66, 392.00]),    # G
              (110.00, [261.63, 329.63, 440.00]),   # Am
              (87.31, [261.63, 349.23, 440.00])]    # F
    parts = []
    pluck = ((1, 1.0), (2, 0.35), (3, 0.12))
    for bar, (root, tones) in enumerate(chords):
        t0 = bar * 4 * beat
        # bass on beats 1 and 3, a fifth on the "and" of 4
        for b, f in ((0, root), (2, root), (3.5, root * 1.5)):
            parts.append(delayed(tone(lambda t, f=f: f, 0.42, ((1, 1.0), (2, 0.3)), attack=0.006, decay=6,
                                      amp=0.55), t0 + b * beat))
        # a soft pad for the whole bar
        for f in tones:
            parts.append(delayed(tone(lambda t, f=f: f * (1 + 0.002 * math.sin(TAU * 4 * t)), 4 * beat,
                                      ((1, 1.0), (2, 0.15)), attack=0.25, decay=0.6, amp=0.09), t0))
        # the arpeggio: eighth notes up and down the chord, an octave up
        arp = [tones[0], tones[1], tones[2], tones[1] * 2, tones[2], tones[1], tones[0] * 2, tones[2]]
        for k, f in enumerate(arp):
            parts.append(delayed(tone(lambda t, f=f * 2: f, 0.3, pluck, attack=0.003, decay=11, amp=0.16),
                                 t0 + k * beat / 2))
    for k in range(bars * 4):
        kick = tone(lambda t: 50 + 90 * math.exp(-t * 35), 0.22, ((1, 1.0),), attack=0.002, decay=14, amp=0.6)
        parts.append(delayed(kick, k * beat))
        hat = shaped(bandpass(noise(0.06, 10 + k), 7000, 1.2), envelope(int(0.06 * RATE), 0.001, 60))
        parts.append(delayed([0.25 * v for v in hat], k * beat + beat / 2))
    track = mix(*parts)
    n = int(length * RATE)
    looped = track[:n] + [0.0] * max(0, n - len(track))
    for i, v in enumerate(track[n:]):  # what rings past the end sounds at the start
        looped[i % n] += v
    top = max(abs(v) for v in looped) or 1.0
    return [v * 0.5 / top for v in looped]


SOUNDS = {"dig": dig, "pickup": pickup, "throw": throw, "land": land, "paint": paint, "coin": coin,
          "win": win, "lose": lose, "buy": buy, "music": music}


def write(name, samples):
    with wave.open(str(OUT / f"{name}.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767)))) for v in samples))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, make in SOUNDS.items():
        samples = make()
        write(name, samples)
        print(f"{name}.wav: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
