#!/usr/bin/env python3
"""Synthesises Driftline's sound clips into assets/Sounds/.

Regenerate:  python3 tools/gen_sounds.py            (rewrites assets/Sounds/*.wav)
Verify:      python3 tools/gen_sounds.py --check    (exit 1 when a committed clip differs)
One clip:    python3 tools/gen_sounds.py --only Coin

Pure Python 3 standard library with fixed seeds, so the same script always
writes the same bytes. Every clip is 16-bit mono PCM at 22050 Hz.

The loops (LobbyBGM, RacingBGM, Skid, Engine) are rendered on a circular timeline:
a note tail or echo that runs past the end comes back in at the start, and
the filters run twice round the loop so their state at the seam is the state
they would have mid-loop. The loop point is therefore seamless.

Levels: music peaks at 0.40-0.45 of full scale, effects at 0.5-0.8, so the
effects sit over the music and nothing clips.
"""

import argparse
import concurrent.futures
import io
import math
import os
import random
import struct
import sys
import wave

import generated

SR = 22050            # samples per second
TABLE_SIZE = 2048     # samples per wavetable cycle
TWO_PI = 2.0 * math.pi
SOUNDS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Sounds")


# =============================================================================
# [SECTION] Pitch, tables, envelopes
# =============================================================================

def hz(midi):
    """Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz)."""
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


SHAPES = {
    # amplitude of harmonic k (1-based)
    "saw": lambda k: 1.0 / k,
    "square": lambda k: (1.0 / k) if k % 2 else 0.0,
    "warm": lambda k: (1.0, 0.45, 0.18, 0.08, 0.03)[k - 1] if k <= 5 else 0.0,
    "bell": lambda k: (1.0, 0.3, 0.1)[k - 1] if k <= 3 else 0.0,
    "bright": lambda k: (1.0, 0.45, 0.25, 0.12, 0.08)[k - 1] if k <= 5 else 0.0,
}
_tables = {}


def wavetable(shape, harmonics):
    """One band-limited cycle of `shape` with at most `harmonics` partials,
    peak 1, with a guard sample at the end for interpolation."""
    key = (shape, harmonics)
    if key not in _tables:
        amp = SHAPES[shape]
        parts = [(k, amp(k)) for k in range(1, harmonics + 1) if amp(k) != 0.0]
        t = []
        for i in range(TABLE_SIZE):
            x = TWO_PI * i / TABLE_SIZE
            t.append(sum(a * math.sin(k * x) for k, a in parts))
        peak = max(abs(v) for v in t) or 1.0
        t = [v / peak for v in t]
        t.append(t[0])
        _tables[key] = t
    return _tables[key]


def table_for(shape, freq, max_harmonics):
    """The wavetable for `freq` whose partials all stay below 9 kHz (no aliasing)."""
    return wavetable(shape, max(1, min(max_harmonics, int(9000.0 / freq))))


def osc(shape, freq, n, max_harmonics=32, cents=0.0, phase=0.0):
    """n samples of a wavetable oscillator at freq Hz, detuned by `cents`."""
    f = freq * 2.0 ** (cents / 1200.0)
    t = table_for(shape, f, max_harmonics)
    inc = f / SR
    out = [0.0] * n
    ph = phase % 1.0
    for i in range(n):
        x = ph * TABLE_SIZE
        j = int(x)
        a = t[j]
        out[i] = a + (t[j + 1] - a) * (x - j)
        ph += inc
        if ph >= 1.0:
            ph -= 1.0
    return out


def envelope(gate, attack, decay, sustain, release):
    """Gain per sample: a smooth (sine-squared) attack of `attack` s, an
    exponential fall to `sustain` with time constant `decay` s, held until
    `gate` s, then a quadratic fade to exactly zero over `release` s."""
    n_gate = max(1, int(gate * SR))
    n_att = max(1, int(attack * SR))
    n_rel = max(1, int(release * SR))
    k = math.exp(-1.0 / (decay * SR)) if decay > 0 else 0.0
    out = []
    d = 1.0
    for i in range(n_gate):
        if i < n_att:
            g = math.sin(0.5 * math.pi * i / n_att) ** 2
        else:
            d *= k
            g = sustain + (1.0 - sustain) * d
        out.append(g)
    level = out[-1]
    for i in range(n_rel):
        r = 1.0 - (i + 1) / n_rel
        out.append(level * r * r)
    return out


def shaped(samples, env, gain=1.0):
    return [s * e * gain for s, e in zip(samples, env)]


def mix_in(bus, samples, start, gain=1.0, circular=True):
    """Adds samples into bus at sample `start`; on a circular bus the overhang
    wraps to the start, otherwise it is dropped."""
    n = len(bus)
    for i, s in enumerate(samples):
        j = start + i
        if j >= n:
            if not circular:
                break
            j %= n
        bus[j] += s * gain


# =============================================================================
# [SECTION] Filters and effects
# =============================================================================

def lowpass(x, cutoff, circular=False):
    """One-pole low-pass at `cutoff` Hz. Circular: run twice round the loop so
    the seam carries the filter's steady state."""
    a = 1.0 - math.exp(-TWO_PI * cutoff / SR)
    out = [0.0] * len(x)
    y = 0.0
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            y += a * (v - y)
            out[i] = y
    return out


def highpass(x, cutoff, circular=False):
    low = lowpass(x, cutoff, circular)
    return [a - b for a, b in zip(x, low)]


def echo(x, delay_s, feedback, wet, repeats=5):
    """Circular multi-tap echo: repeats at delay_s, each `feedback` quieter."""
    shift = int(delay_s * SR)
    out = list(x)
    g = wet
    for k in range(1, repeats + 1):
        s = k * shift
        if s >= len(x):
            break
        for i in range(len(x)):
            out[i] += g * x[i - s]          # negative indices wrap: the loop's tail
        g *= feedback
    return out


ROOM_TAPS = ((0.029, 0.52), (0.043, 0.45), (0.061, 0.38), (0.083, 0.32),
             (0.109, 0.26), (0.151, 0.2), (0.197, 0.14), (0.263, 0.09))


def room(x, wet):
    """A soft room: circular early reflections, darkened."""
    refl = [0.0] * len(x)
    for delay_s, g in ROOM_TAPS:
        s = int(delay_s * SR)
        for i in range(len(x)):
            refl[i] += g * x[i - s]
    refl = lowpass(refl, 2500.0, circular=True)
    return [a + wet * b for a, b in zip(x, refl)]


def normalise(x, peak):
    m = max(abs(v) for v in x) or 1.0
    return [v * peak / m for v in x]


def soft_clip(x, drive):
    """Gentle saturation that rounds the loudest peaks off a mix."""
    norm = math.tanh(drive)
    m = max(abs(v) for v in x) or 1.0
    return [math.tanh(drive * v / m) / norm for v in x]


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def fade_edges(x, fade_in_s, fade_out_s):
    """Fades the first and last samples of a one-shot to silence (no clicks)."""
    n_in = max(1, int(fade_in_s * SR))
    n_out = max(1, int(fade_out_s * SR))
    for i in range(min(n_in, len(x))):
        x[i] *= i / n_in
    for i in range(min(n_out, len(x))):
        x[-1 - i] *= i / n_out
    return x


# =============================================================================
# [SECTION] Instruments
# =============================================================================

def pad_note(freq, dur, rng, attack=0.5, release=1.0, harmonics=8, detune=7.0):
    """Two detuned saws with a slow swell: the chord bed."""
    env = envelope(dur, attack, 0.0, 1.0, release)
    n = len(env)
    a = osc("saw", freq, n, harmonics, +detune, rng.random())
    b = osc("saw", freq, n, harmonics, -detune, rng.random())
    return [(p + q) * 0.5 * e for p, q, e in zip(a, b, env)]


def pluck(shape, freq, dur, decay, harmonics=12, release=0.05):
    env = envelope(dur, 0.003, decay, 0.0, release)
    return shaped(osc(shape, freq, len(env), harmonics), env)


def bass_note(shape, freq, dur, harmonics, decay, sustain, release=0.06,
              cutoff_hi=None, cutoff_lo=None, sweep=0.08):
    """A bass voice; with cutoffs, a one-pole filter closing from cutoff_hi to
    cutoff_lo Hz with time constant `sweep` s gives each note a pluck."""
    env = envelope(dur, 0.006, decay, sustain, release)
    x = osc(shape, freq, len(env), harmonics)
    if cutoff_hi:
        a_hi = 1.0 - math.exp(-TWO_PI * cutoff_hi / SR)
        a_lo = 1.0 - math.exp(-TWO_PI * cutoff_lo / SR)
        k = math.exp(-1.0 / (sweep * SR))
        d = 1.0
        y = 0.0
        for i, v in enumerate(x):
            y += (a_lo + (a_hi - a_lo) * d) * (v - y)
            d *= k
            x[i] = y
    return shaped(x, env)


def epiano(freq, dur, rng):
    """A two-operator FM electric piano: the tine's brightness fades with time."""
    env = envelope(dur, 0.004, 0.9, 0.25, 0.35)
    out = []
    pc = rng.random()
    inc = freq / SR
    for i, e in enumerate(env):
        t = i / SR
        index = 0.15 + 1.3 * math.exp(-t / 0.35)
        v = math.sin(TWO_PI * pc + index * math.sin(TWO_PI * pc))
        v += 0.12 * math.sin(TWO_PI * 4.0 * pc) * math.exp(-t / 0.08)   # tine strike
        out.append(v * e)
        pc += inc
    return out


def lead_note(freq, dur, rng, vibrato_hz=5.5, vibrato_semi=0.18):
    """A square-saw lead with a vibrato that grows in after the attack."""
    env = envelope(dur, 0.008, 0.25, 0.75, 0.09)
    t_saw = table_for("saw", freq * 1.02, 24)
    t_sq = table_for("square", freq * 1.02, 24)
    out = []
    ph1 = rng.random()
    ph2 = rng.random()
    vib_ph = 0.0
    for i, e in enumerate(env):
        t = i / SR
        depth = vibrato_semi * min(1.0, max(0.0, (t - 0.12) / 0.25))
        f = freq * 2.0 ** (depth * math.sin(TWO_PI * vib_ph) / 12.0)
        vib_ph += vibrato_hz / SR
        x1 = ph1 * TABLE_SIZE
        j1 = int(x1)
        x2 = ph2 * TABLE_SIZE
        j2 = int(x2)
        v = 0.6 * (t_saw[j1] + (t_saw[j1 + 1] - t_saw[j1]) * (x1 - j1))
        v += 0.4 * (t_sq[j2] + (t_sq[j2 + 1] - t_sq[j2]) * (x2 - j2))
        out.append(v * e)
        ph1 = (ph1 + f / SR) % 1.0
        ph2 = (ph2 + f * 1.004 / SR) % 1.0
    return lowpass(out, 3200.0)


def kick(gain=1.0, length=0.34, f_top=150.0, f_low=48.0, drop=0.032, decay=0.22, rng=None):
    n = int(length * SR)
    out = []
    ph = 0.0
    for i in range(n):
        t = i / SR
        f = f_low + (f_top - f_low) * math.exp(-t / drop)
        ph += f / SR
        amp = math.exp(-t / decay) * min(1.0, i / 40.0)
        out.append(math.sin(TWO_PI * ph) * amp)
    if rng is not None:            # a short beater click on top
        click = lowpass(noise(rng, 90), 3000.0)
        for i, c in enumerate(click):
            out[i] += 0.35 * c * (1.0 - i / 90.0)
    fade_edges(out, 0.0, 0.02)
    return [v * gain for v in out]


def snare(rng, gain=1.0, length=0.24, tone_hz=185.0):
    n = int(length * SR)
    body = highpass(lowpass(noise(rng, n), 7000.0), 900.0)
    out = []
    for i in range(n):
        t = i / SR
        tone = math.sin(TWO_PI * tone_hz * t) * math.exp(-t / 0.05)
        out.append((0.55 * tone + 1.2 * body[i] * math.exp(-t / 0.075)) * min(1.0, i / 30.0))
    fade_edges(out, 0.0, 0.02)
    return [v * gain for v in out]


def hat(rng, gain=1.0, decay=0.03, length=None):
    n = int((length or decay * 5) * SR)
    x = highpass(noise(rng, n), 6000.0)
    out = [v * math.exp(-(i / SR) / decay) * min(1.0, i / 12.0) for i, v in enumerate(x)]
    fade_edges(out, 0.0, 0.005)
    return [v * gain for v in out]


def shaker(rng, gain=1.0, length=0.09):
    n = int(length * SR)
    x = highpass(noise(rng, n), 4500.0)
    env = envelope(length * 0.6, 0.012, 0.025, 0.0, length * 0.4)
    return [v * e * gain for v, e in zip(x, env)]


def rim(rng, gain=1.0):
    """A soft snap for the lobby's back-beat."""
    n = int(0.12 * SR)
    x = highpass(lowpass(noise(rng, n), 5000.0), 1500.0)
    out = []
    for i in range(n):
        t = i / SR
        out.append((0.6 * math.sin(TWO_PI * 820.0 * t) * math.exp(-t / 0.012)
                    + x[i] * math.exp(-t / 0.03)) * min(1.0, i / 20.0))
    fade_edges(out, 0.0, 0.01)
    return [v * gain for v in out]


# =============================================================================
# [SECTION] Song structure
# =============================================================================

class Tempo:
    """A loop's timeline: `bars` bars of 4/4 at `bpm`, a whole number of
    samples per beat so every bar lands on a sample."""

    def __init__(self, bpm, bars):
        self.beat = SR * 60 // bpm
        self.n = self.beat * 4 * bars

    def at(self, beats):
        """Sample index of a time in beats from the loop's start."""
        return int(round(beats * self.beat))

    def secs(self, beats):
        return beats * self.beat / SR

    def bus(self):
        return [0.0] * self.n


def play_phrases(bus, tempo, phrases, voice, gain):
    """Renders melodies: phrases maps a 4-bar section to its notes
    (beat in the section, MIDI note, length in beats); voice(freq, beats)
    gives a note's samples."""
    for section, phrase in phrases.items():
        for at, midi, beats in phrase:
            mix_in(bus, voice(hz(midi), beats), tempo.at(section * 16 + at), gain)


# =============================================================================
# [SECTION] The lobby music
# =============================================================================

def lobby_bgm():
    """Calm synth loop at 100 BPM: 16 bars of Cmaj9 - Am9 - Fmaj7 - G in C major.
    Pad, bass and a soft arpeggio throughout; the beat enters on the second
    pass, the electric piano melody on the second to fourth passes."""
    rng = random.Random(100)
    tempo = Tempo(100, 16)                   # 13230 samples a beat, 38.4 s
    b, secs = tempo.at, tempo.secs

    chords = [  # (bass root, pad voicing)
        (48, (64, 67, 71, 74)),   # Cmaj9
        (45, (64, 67, 71, 72)),   # Am9
        (41, (65, 69, 72, 76)),   # Fmaj7
        (43, (62, 67, 71, 74)),   # G
    ]
    melody_a = [(0, 76, 1.5), (1.5, 79, 0.5), (2, 76, 1), (3, 74, 1),
                (4, 72, 1.5), (5.5, 74, 0.5), (6, 76, 2),
                (8, 81, 1.5), (9.5, 79, 0.5), (10, 77, 1), (11, 76, 1),
                (12, 74, 2), (14, 71, 1), (15, 74, 1)]
    melody_b = [(0, 79, 1), (1, 81, 0.5), (1.5, 79, 0.5), (2, 76, 1), (3, 72, 1),
                (4, 76, 1), (5, 72, 1), (6, 69, 2),
                (8, 72, 1), (9, 77, 1), (10, 76, 1), (11, 72, 1),
                (12, 74, 3), (15, 71, 1)]
    melody_end = melody_a[:-2] + [(12, 74, 1), (13, 72, 3)]
    melodies = {1: melody_a, 2: melody_b, 3: melody_end}

    pad, bass, arp, keys, drums = (tempo.bus() for _ in range(5))

    for bar in range(16):
        root, voicing = chords[bar % 4]
        t0 = b(bar * 4)
        for m in voicing:
            mix_in(pad, pad_note(hz(m), secs(4), rng, attack=0.6, release=1.2), t0, 0.25)
        for at, step, dur in ((0, 0, 1.5), (1.5, 0, 1.0), (2.5, 7, 0.5), (3, 12, 1.0)):
            mix_in(bass, bass_note("warm", hz(root + step), secs(dur) * 0.92, 6, 0.5, 0.55), t0 + b(at))
        order = (0, 1, 2, 3, 2, 1, 3, 2)
        for k, idx in enumerate(order):
            mix_in(arp, pluck("bell", hz(voicing[idx] + 12), secs(0.5), 0.22), t0 + b(k * 0.5),
                   0.55 if k % 2 == 0 else 0.4)
        cycle = bar // 4
        if cycle >= 1:
            for at in (0, 2.5):
                mix_in(drums, kick(0.7, f_top=110.0, f_low=45.0, decay=0.2), t0 + b(at))
            for at in (1, 3):
                mix_in(drums, rim(rng, 0.35), t0 + b(at))
        for k in range(8):
            mix_in(drums, shaker(rng, 0.16 if k % 2 else 0.09), t0 + b(k * 0.5 + 0.02))
    play_phrases(keys, tempo, melodies, lambda f, beats: epiano(f, secs(beats) * 0.95, rng), 0.5)

    pad = lowpass(pad, 1400.0, circular=True)
    arp = echo(arp, secs(0.75), 0.45, 0.45)
    keys = echo(keys, secs(1.5), 0.35, 0.25, repeats=3)
    music = [p * 0.9 + a * 0.35 + k * 0.6 for p, a, k in zip(pad, arp, keys)]
    music = room(music, 0.45)
    mix = [m + bs * 0.75 + d * 0.55 for m, bs, d in zip(music, bass, drums)]
    return normalise(soft_clip(mix, 1.2), 0.40)


# =============================================================================
# [SECTION] The race music
# =============================================================================

def racing_bgm():
    """Energetic synth loop at 140 BPM: 16 bars of Am - F - C - G in A minor.
    Four-on-the-floor kick, snare back-beat, hats, a pumping octave bass and a
    sixteenth arpeggio throughout; chord stabs, then a lead that plays an
    answer phrase, a higher phrase and a closing phrase; a snare fill at the
    end runs back into bar one."""
    rng = random.Random(140)
    tempo = Tempo(140, 16)                   # 9450 samples a beat, 27.4 s
    b, secs = tempo.at, tempo.secs
    beat = tempo.beat

    chords = [  # (bass root, voicing)
        (45, (57, 60, 64)),   # Am
        (41, (57, 60, 65)),   # F
        (48, (55, 60, 64)),   # C
        (43, (55, 59, 62)),   # G
    ]
    lead_a = [(0, 76, 0.75), (0.75, 72, 0.75), (1.5, 76, 0.5), (2, 79, 1), (3, 76, 0.5), (3.5, 74, 0.5),
              (4, 72, 0.75), (4.75, 69, 0.75), (5.5, 72, 0.5), (6, 77, 1.5), (7.5, 76, 0.5),
              (8, 79, 0.75), (8.75, 76, 0.75), (9.5, 72, 0.5), (10, 76, 1), (11, 79, 0.5), (11.5, 81, 0.5),
              (12, 79, 1.5), (13.5, 74, 0.5), (14, 71, 1), (15, 74, 1)]
    lead_b = [(0, 81, 1.5), (1.5, 84, 0.5), (2, 83, 1), (3, 79, 1),
              (4, 81, 1.5), (5.5, 77, 0.5), (6, 76, 1), (7, 72, 1),
              (8, 79, 1.5), (9.5, 76, 0.5), (10, 79, 1), (11, 84, 1),
              (12, 83, 2), (14, 79, 1), (15, 74, 1)]
    lead_end = lead_a[:-4] + [(12, 79, 1), (13, 83, 1), (14, 81, 2)]
    leads = {1: lead_a, 2: lead_b, 3: lead_end}

    drums, bass, chord_bus, arp, lead = (tempo.bus() for _ in range(5))

    kick_hit = kick(1.0, rng=rng)
    for bar in range(16):
        root, voicing = chords[bar % 4]
        t0 = b(bar * 4)
        cycle = bar // 4
        for q in range(4):
            mix_in(drums, kick_hit, t0 + b(q), 1.0)
            if q in (1, 3):
                mix_in(drums, snare(rng), t0 + b(q), 0.65)
            mix_in(drums, hat(rng, decay=0.055), t0 + b(q + 0.5), 0.26)     # open hat on the off-beat
        for s in range(16):
            if s % 4 != 2:
                mix_in(drums, hat(rng, decay=0.022), t0 + b(s * 0.25), 0.2 if s % 2 else 0.3)
        if bar == 15:                                               # fill back into bar one
            for s in range(8):
                mix_in(drums, snare(rng, length=0.12), t0 + b(2 + s * 0.25), 0.25 + 0.07 * s)
        for e in range(8):
            step = 12 if e % 2 else 0
            mix_in(bass, bass_note("saw", hz(root + step), secs(0.42), 16, 0.12, 0.5,
                                   cutoff_hi=2200.0, cutoff_lo=420.0, sweep=0.06),
                   t0 + b(e * 0.5), 1.0 if e % 2 else 0.85)
        pattern = (0, 1, 2, 1, 3, 2, 1, 2)
        for s in range(16):
            tones = list(voicing) + [voicing[0] + 12]
            m = tones[pattern[s % 8]] + 12
            mix_in(arp, pluck("square", hz(m), secs(0.25), 0.07, harmonics=10), t0 + b(s * 0.25),
                   0.6 if s % 4 == 0 else 0.42)
        if cycle >= 1:
            for at in (0.5, 1.5, 2.5, 3.25):                               # off-beat stabs
                for m in voicing:
                    mix_in(chord_bus, pad_note(hz(m + 12), secs(0.3), rng, attack=0.004,
                                               release=0.12, harmonics=14, detune=11.0),
                           t0 + b(at), 0.3)
        else:
            for m in voicing:
                mix_in(chord_bus, pad_note(hz(m), secs(4), rng, attack=0.25, release=0.5,
                                           harmonics=10), t0, 0.22)
    play_phrases(lead, tempo, leads, lambda f, beats: lead_note(f, secs(beats) * 0.9, rng), 0.5)

    # The kick pumps everything else: a dip that eases back over the beat.
    duck = []
    for i in range(beat):
        t = i / SR
        duck.append(1.0 - 0.45 * min(1.0, t / 0.006) * math.exp(-t / 0.11))
    arp = echo(arp, secs(0.75), 0.35, 0.3, repeats=3)
    lead = echo(lead, secs(0.75), 0.3, 0.22, repeats=3)
    chord_bus = lowpass(chord_bus, 3500.0, circular=True)
    mix = []
    for i in range(tempo.n):
        g = duck[i % beat]
        mix.append(drums[i] * 0.85 + g * (bass[i] * 0.6 + chord_bus[i] * 0.5
                                          + arp[i] * 0.28 + lead[i] * 0.55))
    return normalise(soft_clip(mix, 1.4), 0.45)


# =============================================================================
# [SECTION] The effects
# =============================================================================

def knock(tap, tone, overtone, tap_decay, attack, fade_out):
    """A damped knock over the noise `tap` (its length is the clip's): tone and
    overtone are (Hz, gain, decay s); the tap fades with `tap_decay` s, the
    onset rises over `attack` samples, the end fades over `fade_out` s."""
    out = []
    for i in range(len(tap)):
        t = i / SR
        v = 0.0
        for f, g, decay in (tone, overtone):
            v += g * math.sin(TWO_PI * f * t) * math.exp(-t / decay)
        v += tap[i] * math.exp(-t / tap_decay)
        out.append(v * min(1.0, i / attack))
    fade_edges(out, 0.0005, fade_out)
    return normalise(out, 0.6)


def click():
    """A short soft tick: a damped 1.4 kHz knock with a faint overtone."""
    tap = lowpass(noise(random.Random(1), int(0.05 * SR)), 4000.0)
    return knock([0.25 * v for v in tap], (1400.0, 1.0, 0.007), (2950.0, 0.3, 0.003), 0.002, 8.0, 0.01)


def coin():
    """A bright two-note chime: B5 then E6, the second ringing out."""
    out = [0.0] * int(0.6 * SR)
    for start, midi, dur, decay in ((0.0, 83, 0.085, 0.12), (0.075, 88, 0.45, 0.16)):
        f = hz(midi)
        env = envelope(dur, 0.002, decay, 0.0, 0.05)
        tone = osc("bright", f, len(env), 5)
        sparkle = [math.sin(TWO_PI * f * 4.2 * i / SR) * math.exp(-i / (0.03 * SR)) for i in range(len(env))]
        note = [(a + 0.15 * s) * e for a, s, e in zip(tone, sparkle, env)]
        mix_in(out, note, int(start * SR), 1.0, circular=False)
    fade_edges(out, 0.0005, 0.02)
    return normalise(out, 0.75)


def booster():
    """A rising whoosh: noise through two band-passes whose centre sweeps up
    from 300 Hz to 4 kHz, over a tone gliding up two octaves, on a low thump."""
    rng = random.Random(7)
    length = 1.05
    n = int(length * SR)
    air = noise(rng, n)
    t_saw = table_for("saw", 320.0 * 1.5, 12)
    damp = 0.45                      # band-pass damping: lower is narrower
    out = []
    low1 = band1 = low2 = band2 = 0.0
    ph1 = ph2 = ph3 = 0.0
    for i in range(n):
        t = i / SR
        u = t / length
        fc = 300.0 * (4000.0 / 300.0) ** (u ** 1.2)
        fk = 2.0 * math.sin(math.pi * fc / SR)
        high1 = air[i] - low1 - damp * band1
        band1 += fk * high1
        low1 += fk * band1
        high2 = band1 * damp - low2 - damp * band2
        band2 += fk * high2
        low2 += fk * band2
        whoosh = band2 * damp
        f = 80.0 * 4.0 ** (u ** 0.8)
        ph1 = (ph1 + f / SR) % 1.0
        ph2 = (ph2 + f * 1.5 / SR) % 1.0
        x1 = ph1 * TABLE_SIZE
        j1 = int(x1)
        x2 = ph2 * TABLE_SIZE
        j2 = int(x2)
        tone = t_saw[j1] + (t_saw[j1 + 1] - t_saw[j1]) * (x1 - j1)
        tone += 0.5 * (t_saw[j2] + (t_saw[j2 + 1] - t_saw[j2]) * (x2 - j2))
        ph3 += (45.0 + 90.0 * math.exp(-t / 0.04)) / SR
        thump = math.sin(TWO_PI * ph3) * math.exp(-t / 0.12)
        swell = math.sin(0.5 * math.pi * min(1.0, t / 0.14)) ** 2 * (0.5 + 0.5 * u)
        tail = min(1.0, (length - t) / 0.3)
        out.append((whoosh * swell + 0.12 * tone * swell) * tail * tail + 0.3 * thump)
    out = lowpass(out, 7000.0)
    fade_edges(out, 0.002, 0.02)
    return normalise(out, 0.8)


def skid():
    """A tyre squeal loop of 2 s: a jittery rubber screech over road hiss.
    Every component is periodic in the loop length."""
    rng = random.Random(33)
    n = 2 * SR
    wobble = normalise(lowpass(lowpass(noise(rng, n), 12.0, True), 12.0, True), 1.0)
    grain = normalise(lowpass(lowpass(noise(rng, n), 7.0, True), 7.0, True), 1.0)
    hiss = highpass(noise(rng, n), 700.0, True)
    hiss = normalise(lowpass(lowpass(hiss, 3000.0, True), 3000.0, True), 1.0)
    rumble = normalise(lowpass(lowpass(noise(rng, n), 180.0, True), 180.0, True), 1.0)
    # Squeal pitch: 900 Hz with a 3.5 Hz sway and the noise wobble; the phase
    # increments are scaled so the loop holds a whole number of cycles.
    incs = []
    for i in range(n):
        sway = math.sin(TWO_PI * 7.0 * i / n)
        incs.append(900.0 * (1.0 + 0.025 * sway + 0.03 * wobble[i]) / SR)
    total = sum(incs)
    scale = round(total) / total
    ph = 0.0
    out = []
    for i in range(n):
        ph = (ph + incs[i] * scale) % 1.0
        sq = (math.sin(TWO_PI * ph) + 0.35 * math.sin(2 * TWO_PI * ph)
              + 0.15 * math.sin(3 * TWO_PI * ph))
        am = 0.7 + 0.3 * grain[i]
        out.append(0.5 * sq * am + 0.42 * hiss[i] * (0.8 + 0.2 * grain[i]) + 0.25 * rumble[i])
    return normalise(out, 0.6)


def tick():
    """A short bright tick for the count-down and the reward counting up: a
    woodblock-like 2.1 kHz knock with a 5.2 kHz overtone, shorter and higher
    than the click so the two never read as the same sound."""
    tap = highpass(noise(random.Random(2), int(0.045 * SR)), 2500.0)
    return knock([0.2 * v for v in tap], (2100.0, 1.0, 0.006), (5200.0, 0.35, 0.0025), 0.0015, 6.0, 0.008)


def jingle():
    """The result jingle: a rising C major arpeggio (C6 E6 G6) on the coin's
    bright bell, landing on a held C7 over a soft C major chord, with a short
    echo; about 1.6 s, ringing out to silence."""
    length = 1.6
    out = [0.0] * int(length * SR)
    for start, midi, dur, decay, gain in ((0.0, 84, 0.12, 0.10, 0.8), (0.1, 88, 0.12, 0.10, 0.85),
                                          (0.2, 91, 0.12, 0.10, 0.9), (0.32, 96, 0.75, 0.28, 1.0)):
        f = hz(midi)
        env = envelope(dur, 0.002, decay, 0.0, 0.12)
        tone = osc("bright", f, len(env), 5)
        sparkle = [math.sin(TWO_PI * f * 3.0 * i / SR) * math.exp(-i / (0.04 * SR)) for i in range(len(env))]
        note = [(a + 0.12 * s) * e for a, s, e in zip(tone, sparkle, env)]
        mix_in(out, note, int(start * SR), gain, circular=False)
    bed = [0.0] * len(out)
    for midi in (60, 64, 67, 72):
        env = envelope(0.55, 0.02, 0.35, 0.3, 0.6)
        mix_in(bed, shaped(osc("warm", hz(midi), len(env), 5), env), int(0.32 * SR), 0.18, circular=False)
    out = [a + b for a, b in zip(out, bed)]
    delayed = [0.0] * len(out)
    mix_in(delayed, out, int(0.12 * SR), 0.25, circular=False)
    out = [a + b for a, b in zip(out, delayed)]
    fade_edges(out, 0.0005, 0.15)
    return normalise(out, 0.7)


def engine():
    """The car's engine, a 1 s loop played pitched with the car's speed: 90
    firing pulses a second (exactly 245 samples apart), each a damped knock
    through the exhaust's resonances at 190, 430 and 880 Hz with a breath of
    noise, every other pulse a little weaker (the uneven beat of a real
    engine), over a low rumble. Rendered on a circular timeline, so the loop's
    seam is like any other pulse boundary. Nothing above about 4 kHz: played
    up to twice as fast, it stays clear of the top."""
    rng = random.Random(90)
    n = SR                                  # 1 s
    period = 245                            # samples between pulses: 90 Hz
    pulse_len = 3 * period
    bus = [0.0] * n
    for k in range(n // period):
        amp = (1.0 if k % 2 == 0 else 0.78) * rng.uniform(0.9, 1.0)
        grit = lowpass(noise(rng, pulse_len), 2500.0)
        pulse = []
        for i in range(pulse_len):
            t = i / SR
            v = (math.sin(TWO_PI * 190.0 * t) * math.exp(-t / 0.008)
                 + 0.55 * math.sin(TWO_PI * 430.0 * t) * math.exp(-t / 0.005)
                 + 0.25 * math.sin(TWO_PI * 880.0 * t) * math.exp(-t / 0.003)
                 + 0.35 * grit[i] * math.exp(-t / 0.004))
            pulse.append(v * min(1.0, i / 10.0))
        mix_in(bus, pulse, k * period, amp)
    rumble = normalise(lowpass(lowpass(noise(rng, n), 120.0, True), 120.0, True), 1.0)
    hum = [math.sin(TWO_PI * 45.0 * i / SR) for i in range(n)]      # half the firing rate: 45 whole cycles
    bus = normalise(bus, 1.0)
    mix = [b + 0.22 * r + 0.18 * h for b, r, h in zip(bus, rumble, hum)]
    mix = lowpass(lowpass(mix, 3500.0, True), 3500.0, True)
    return normalise(soft_clip(mix, 1.3), 0.6)


CLIPS = {
    "LobbyBGM": lobby_bgm,
    "RacingBGM": racing_bgm,
    "Click": click,
    "Coin": coin,
    "Booster": booster,
    "Skid": skid,
    "Tick": tick,
    "Jingle": jingle,
    "Engine": engine,
}


# =============================================================================
# [SECTION] Output
# =============================================================================

def wav_bytes(samples):
    """16-bit little-endian PCM frames, rounded and clamped."""
    frames = [max(-32767, min(32767, int(round(v * 32767.0)))) for v in samples]
    return struct.pack("<%dh" % len(frames), *frames)


def wav_file(frames):
    """The whole .wav file of 16-bit mono frames, header included."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(frames)
    return out.getvalue()


def render(name):
    return wav_bytes(CLIPS[name]())




def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=SOUNDS_DIR, help="directory for the .wav files")
    generated.add_check_flag(ap)
    ap.add_argument("--only", action="append", choices=sorted(CLIPS), help="make only this clip (repeatable)")
    args = ap.parse_args()

    names = args.only or list(CLIPS)
    # The music takes most of the time: the clips are rendered side by side.
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(3, len(names))) as pool:
        rendered = dict(zip(names, pool.map(render, names)))
    files = [(os.path.join(args.out, name + ".wav"), wav_file(rendered[name])) for name in names]
    status = generated.write_or_check("gen_sounds", files, args.check)
    if not args.check:
        for name, (path, _) in zip(names, files):
            print("%-10s %6.2f s  -> %s" % (name, len(rendered[name]) / 2 / SR, os.path.relpath(path)))
    return status


if __name__ == "__main__":
    sys.exit(main())
