#!/usr/bin/python3
"""The full score the benchmarks play: 120 notes over the three systems, in
groups of a half note, a quarter and two beamed eighths, the pitch walking
up and down the staff.

  full_score.py keys          the keys that write it and play it (standard output)
  full_score.py sox OUT.wav   the sox command line that makes the same melody,
                              one square-wave synth per note (one word a line)
"""
import re
import sys
from pathlib import Path

NOTES = 120
PITCHES = 23          # staff positions, G5 at the top
TIMER_HZ = 1193180
CYCLES_PER_FAST_PERIOD = 2048
FAST_PERIODS_PER_TICK = 33
TICKS = {"b": 6, "n": 3, "c": 2}   # half, quarter and eighth note


def notes():
    """(keys, staff position from the top, length in ticks) for each note."""
    position, direction = 0, 1
    for index in range(NOTES):
        value = "bnc"[index % 4] if index % 4 < 3 else ""
        moves = ""
        for _ in range(3 if index % 4 == 0 else 1):
            if not 0 <= position + direction < PITCHES:
                direction = -direction
            position += direction
            moves += "2" if direction > 0 else "8"
        # The fourth note of a group is the second eighth: it keeps the value.
        yield moves + value + " ", position, TICKS[value or "c"]


def frequencies():
    """The program's own frequency of each staff position, from its pitch table."""
    table = (Path(__file__).resolve().parent.parent / "src/program/pitch_table.h").read_text()
    found = [int(hz) for hz in re.findall(r'\{\d+, (\d+), "[A-G]\d"\}', table)]
    assert len(found) == PITCHES, "the pitch table has changed shape"
    return found


def main():
    if sys.argv[1:] == ["keys"]:
        sys.stdout.write("".join(keys for keys, _, _ in notes()))
    elif len(sys.argv) == 3 and sys.argv[1] == "sox":
        hz = frequencies()
        words = ["sox", "-V1", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", sys.argv[2]]
        for number, (_, position, ticks) in enumerate(notes()):
            seconds = FAST_PERIODS_PER_TICK * ticks * CYCLES_PER_FAST_PERIOD / TIMER_HZ
            words += ([":"] if number else []) + ["synth", f"{seconds:.6f}", "square", str(hz[position])]
        print("\n".join(words))
    else:
        sys.exit(__doc__)


main()
