#!/usr/bin/python3
"""make_midi.py FILE SECONDS: a Standard MIDI File (format 0) of SECONDS:
a piano playing a scale in quarter notes at 120 beats per minute, with a
held chord underneath."""
import struct
import sys


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def main():
    path, seconds = sys.argv[1], int(sys.argv[2])
    ticks = 480  # per quarter note; 120 bpm: a quarter note is 0.5 s
    events = bytearray()
    events += var_len(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")  # tempo
    events += var_len(0) + b"\xc0\x00"  # piano
    scale = [60, 62, 64, 65, 67, 69, 71, 72]
    for i in range(seconds * 2):
        note = scale[i % len(scale)]
        if i % 8 == 0:
            for n in (48, 52, 55):
                events += var_len(0) + bytes([0x90, n, 60])
        events += var_len(0) + bytes([0x90, note, 90])
        events += var_len(ticks) + bytes([0x80, note, 0])
        if i % 8 == 7 or i == seconds * 2 - 1:
            for n in (48, 52, 55):
                events += var_len(0) + bytes([0x80, n, 0])
    events += var_len(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + bytes(events))


main()
