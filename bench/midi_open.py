#!/usr/bin/python3
"""Whole headless runs that open the largest MIDI files --open takes (1 MiB),
in the shapes that cost a reader the most, and print the median wall time
beside the goal.

Usage: midi_open.py PROGRAM
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RUNS = 15
LIMIT = 1 << 20     # the largest melody file the program opens
GOAL_MS = 50


def midi_file(events):
    """A format 0 file of one track holding the event bytes, cut to at most LIMIT bytes."""
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    room = LIMIT - len(header) - 8 - 4           # the track's header and its end
    whole = 4 + (room - 4) // 3 * 3  # the first event, with its status byte, then whole events of three bytes
    track = events[:whole] + b"\x00\xff\x2f\x00"
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def shapes():
    """(what, bytes): every event after the first is three bytes, under running status."""
    count = LIMIT // 6
    held = b"\x00\x90\x3c\x40" + b"\x00\x3c\x40" * (count - 1) + b"\x00\x3c\x00" * count
    yield f"one key struck {count} times, then released as often", midi_file(held)
    in_turn = b"\x00\x90\x3c\x40\x60\x3c\x00" + b"\x00\x3e\x40\x60\x3e\x00" * count
    yield f"{count} notes struck and released in turn", midi_file(in_turn)
    keys = count // 128
    chords = b"\x00\x90" + (b"".join(bytes([0, k, 0x40]) for k in range(128)) * keys)[1:] \
        + b"".join(bytes([0, k, 0]) for k in range(128)) * keys
    yield f"all 128 keys struck {keys} times, then released", midi_file(chords)


def wall_ms(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def main():
    program = sys.argv[1]
    memory = Path("/dev/shm") if Path("/dev/shm").is_dir() else Path(tempfile.gettempdir())
    with tempfile.TemporaryDirectory(dir=memory) as folder:
        for what, content in shapes():
            path = Path(folder) / "large.mid"
            path.write_bytes(content)
            argv = [program, "--headless", "--no-keep", "--open", str(path)]
            message = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True).stderr
            times = [wall_ms(argv) for _ in range(RUNS)]
            median = statistics.median(times)
            print(f"--open of {len(content)} bytes, {what}: median {median:.1f} ms "
                  f"(max {max(times):.1f}, {RUNS} runs; goal at most {GOAL_MS} ms: "
                  f"{'met' if median <= GOAL_MS else 'MISSED'})")
            print(f"  the program said: {message.strip().splitlines()[-1] if message.strip() else '(nothing)'}")


main()
