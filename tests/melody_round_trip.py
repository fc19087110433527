#!/usr/bin/python3
"""Keep, reopen and continue a melody: each hand-made melody is written with
--midi, reopened with --open and played, and must give the same score
(MusicXML), the same WAV, sample for sample, and the same MIDI bytes as the
run that wrote it. Reopened up to a note with --notes, a wrong melody is
mended by typing the right notes after it.
Usage: melody_round_trip.py PROGRAM"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from melodies import MELODIES  # noqa: E402

program = sys.argv[1]
OUTPUTS = ("mid", "musicxml", "wav")


def run(folder, keys, *options):
    os.makedirs(folder)
    command = [program, "--headless", *options] + [f"--{'midi' if o == 'mid' else o}={folder}/m.{o}" for o in OUTPUTS]
    done = subprocess.run(command, input=keys.encode(), capture_output=True)
    assert done.returncode == 0, (command, done.stderr)
    return {o: open(f"{folder}/m.{o}", "rb").read() for o in OUTPUTS}


def notes_of(keys):
    """The keys of each note (up to its space), and what follows the last."""
    chunks = keys.split(" ")
    return [chunk + " " for chunk in chunks[:-1]], chunks[-1]


failures = []
with tempfile.TemporaryDirectory() as work:
    for name, keys in MELODIES.items():
        notes, tail = notes_of(keys)
        written = run(f"{work}/{name}", keys)
        kept = f"{work}/{name}/m.mid"
        # A full score plays as soon as its last note is typed back; any other waits for s.
        checks = {"reopened": run(f"{work}/{name}-reopened", tail, "--open", kept)}
        # Going on after the first notes, and mending a wrong note: reopen up to the note before it.
        half = len(notes) // 2
        checks["continued"] = run(f"{work}/{name}-continued", "".join(notes[half:]) + tail,
                                  "--open", kept, f"--notes={half}")
        wrong = run(f"{work}/{name}-wrong", "".join(notes[:half]) + "8" + "".join(notes[half:]) + tail)
        assert wrong["mid"] != written["mid"]
        checks["mended"] = run(f"{work}/{name}-mended", "".join(notes[half:]) + tail,
                               "--open", f"{work}/{name}-wrong/m.mid", f"--notes={half}")
        for check, outputs in checks.items():
            for kind in OUTPUTS:
                if outputs[kind] != written[kind]:
                    failures.append(f"{name}, {check}: the {kind} file differs from the one the melody's run wrote")
        print(f"{name}: {len(notes)} notes, {len(written['wav'])} bytes of WAV, reopened, continued and mended")
if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print(f"PASS: {len(MELODIES)} melodies kept, reopened, continued and mended")
