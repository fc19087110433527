#!/usr/bin/python3
"""The melody kept as MusicXML, opened by real notation programs: MuseScore 3
(headless under Xvfb) must import it as valid MusicXML, and LilyPond
(musicxml2ly, then lilypond) must engrave it without a warning. MuseScore's
own MIDI export of the score, reopened with --open, must give back the
melody: the same MIDI bytes as the run that wrote the score.
Usage: notation_check.py PROGRAM CASE   (CASE: musescore, lilypond or musescore-midi)"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from melodies import MELODIES  # noqa: E402

SKIP = 77  # ctest's code for a test that cannot run here
program, case = sys.argv[1], sys.argv[2]
needed = {"musescore": ["mscore3", "xvfb-run"], "musescore-midi": ["mscore3", "xvfb-run"],
          "lilypond": ["musicxml2ly", "lilypond"]}[case]
if any(shutil.which(tool) is None for tool in needed):
    print(f"SKIP: needs {', '.join(needed)} (scripts/setup.sh --for-tests installs them)")
    sys.exit(SKIP)


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


failures = []
with tempfile.TemporaryDirectory() as work:
    for name, keys in MELODIES.items():
        score = f"{work}/{name}.musicxml"
        subprocess.run([program, "--headless", "--musicxml", score, "--midi", f"{work}/{name}.mid"],
                       input=keys.encode(), check=True)
        if case == "musescore-midi":
            run(["xvfb-run", "-a", "mscore3", "-o", f"{name}-musescore.mid", score], work)
            after_last_note = keys.split(" ")[-1]  # "s", or nothing when the full score plays by itself
            reopened = subprocess.run([program, "--headless", "--open", f"{work}/{name}-musescore.mid",
                                       "--midi", f"{work}/{name}-reopened.mid"],
                                      input=after_last_note, capture_output=True, text=True)
            if reopened.returncode != 0:
                failures.append(f"{name}: MuseScore's MIDI export was refused: {reopened.stderr}")
            elif open(f"{work}/{name}-reopened.mid", "rb").read() != open(f"{work}/{name}.mid", "rb").read():
                failures.append(f"{name}: MuseScore's MIDI export reopens as another melody")
        elif case == "musescore":
            # mscore3 exits 0 whatever it thinks of the file; its verdict is on stderr.
            status, output = run(["xvfb-run", "-a", "mscore3", "-o", f"{name}.pdf", score], work)
            if "is not a valid MusicXML file" in output or "Error" in output:
                failures.append(f"{name}: MuseScore: {output}")
            elif status != 0 or os.path.getsize(f"{work}/{name}.pdf") == 0:
                failures.append(f"{name}: MuseScore made no PDF: {output}")
        else:
            status, converted = run(["musicxml2ly", "-o", f"{name}.ly", score], work)
            status2, engraved = run(["lilypond", "-o", name, f"{name}.ly"], work)
            output = converted + engraved
            if status or status2 or "warning" in output.lower() or "error" in output.lower():
                failures.append(f"{name}: LilyPond: {output}")
            elif os.path.getsize(f"{work}/{name}.pdf") == 0:
                failures.append(f"{name}: LilyPond made no PDF")
if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print(f"PASS: {case} took all {len(MELODIES)} melodies without a complaint")
