#!/usr/bin/env python3
"""Writes examples/drum_pulses.wav: two seconds of generated drum beats (8 kHz, 8-bit mono, ~16 KB).

A low 90 Hz tone struck every half second, each beat louder than the one before, under the audio drive's
140 Hz low-pass, so the envelope shows four clear pulses of rising height.
    python3 tools/make-audio-example.py [OUT.wav]
"""
import math
import os
import sys
import wave

RATE = 8000
SECONDS = 2.0
BEAT = 0.5


def sample(t):
    beat = int(t / BEAT)
    since = t - beat * BEAT
    loudness = 0.25 + 0.25 * beat
    return loudness * math.exp(-since * 9.0) * math.sin(2.0 * math.pi * 90.0 * since)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "drum_pulses.wav")
    frames = bytes(max(0, min(255, round(128 + 127 * sample(i / RATE)))) for i in range(int(RATE * SECONDS)))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()
