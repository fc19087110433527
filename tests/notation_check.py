#!/usr/bin/python3
"""The melody kept as MusicXML, opened by real notation programs, and melodies
those programs wrote, opened with --open.
  musescore       MuseScore 3 (headless under Xvfb) imports each score as valid MusicXML.
  musescore-layout  MuseScore lays each score out on one page, one system for each of the
                  screen's, with no meter but 4/4 (no hidden meter, so no courtesy signature).
  musescore-midi  MuseScore's own MIDI export of the score, reopened with --open, gives back
                  the melody: the same MIDI bytes as the run that wrote the score.
  musescore-rest  A score with a rest before its first note, exported to MIDI by MuseScore,
                  opens with a notice of the rest dropped.
  lilypond        musicxml2ly and lilypond engrave each score without a warning, on a grand
                  staff, in 4/4 only, breaking where the screen's systems do.
  abc2midi        abc2midi's file of a tune that starts with two bars of rest opens with a
                  notice of the rest dropped.
Usage: notation_check.py PROGRAM CASE"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_home import use_private_home  # noqa: E402
from melodies import MELODIES  # noqa: E402

SKIP = 77  # ctest's code for a test that cannot run here
program, case = sys.argv[1], sys.argv[2]
MUSESCORE = ["mscore3", "xvfb-run"]
needed = {"musescore": MUSESCORE, "musescore-layout": MUSESCORE, "musescore-midi": MUSESCORE,
          "musescore-rest": MUSESCORE, "lilypond": ["musicxml2ly", "lilypond", "pdftotext"],
          "abc2midi": ["abc2midi"]}[case]
if any(shutil.which(tool) is None for tool in needed):
    print(f"SKIP: needs {', '.join(needed)} (scripts/setup.sh --for-tests installs them)")
    sys.exit(SKIP)
use_private_home()  # MuseScore keeps its workspaces and settings there

# Melodies for the score's layout, besides the shared ones: one on each side of
# middle C only (the other staff empty), two shorter than a bar, and the widest
# system there is: a quarter, then 39 halves, every other one tied over a bar line.
_WIDEST_SYSTEM = "n b" + " " * 39
SCORES = dict(MELODIES, **{
    "above-middle-c": "b 2nc 8 b22 nc 8 8 b nc 2 n s",
    "below-middle-c": "2" * 14 + "b n 2 8 c2 8 n2 b s",
    "three-quarters": "22b n88 s",
    "one-quarter": "n s",
    "widest-systems": (_WIDEST_SYSTEM + "n") * 2 + _WIDEST_SYSTEM,
})


def run(command, cwd, stdin=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=120, input=stdin)
    return done.returncode, done.stdout + done.stderr


def write_score(work, name, keys):
    subprocess.run([program, "--headless", "--musicxml", f"{work}/{name}.musicxml", "--midi", f"{work}/{name}.mid"],
                   input=keys.encode(), check=True)
    return f"{work}/{name}.musicxml"


def system_starts(score):
    """The numbers of the measures that start the score's systems after the first."""
    measures = ElementTree.parse(score).getroot().iter("measure")
    return [m.get("number") for m in measures if m.find("print[@new-system='yes']") is not None]


def musescore(work, name, keys, failures):
    # mscore3 exits 0 whatever it thinks of the file; its verdict is on stderr.
    score = write_score(work, name, keys)
    status, output = run(["xvfb-run", "-a", "mscore3", "-o", f"{name}.pdf", score], work)
    if "is not a valid MusicXML file" in output or "Error" in output:
        failures.append(f"{name}: MuseScore: {output}")
    elif status != 0 or os.path.getsize(f"{work}/{name}.pdf") == 0:
        failures.append(f"{name}: MuseScore made no PDF: {output}")


def musescore_layout(work, name, keys, failures):
    score = write_score(work, name, keys)
    systems = len(system_starts(score)) + 1
    # One SVG a page; each system opens with one bracket joining its two staves.
    run(["xvfb-run", "-a", "mscore3", "-o", f"{name}.svg", score], work)
    pages = sorted(glob.glob(f"{work}/{name}-*.svg"))
    brackets = [open(page).read().count('class="Bracket"') for page in pages]
    if brackets != [systems]:
        failures.append(f"{name}: MuseScore lays out {brackets} systems on its pages, not [{systems}] on one")
    run(["xvfb-run", "-a", "mscore3", "-o", f"{name}.mscx", score], work)
    meters = re.findall(r"<TimeSig>(.*?)</TimeSig>", open(f"{work}/{name}.mscx").read(), re.S)
    others = [m for m in meters if "<sigN>4</sigN>" not in m or "<sigD>4</sigD>" not in m or "<visible>0" in m]
    if len(meters) != 2 or others:
        failures.append(f"{name}: MuseScore holds the meters {meters}, not 4/4 once on each staff")


def musescore_midi(work, name, keys, failures):
    score = write_score(work, name, keys)
    run(["xvfb-run", "-a", "mscore3", "-o", f"{name}-musescore.mid", score], work)
    after_last_note = keys.split(" ")[-1]  # "s", or nothing when the full score plays by itself
    reopened = subprocess.run([program, "--headless", "--open", f"{work}/{name}-musescore.mid",
                               "--midi", f"{work}/{name}-reopened.mid"],
                              input=after_last_note, capture_output=True, text=True)
    if reopened.returncode != 0:
        failures.append(f"{name}: MuseScore's MIDI export was refused: {reopened.stderr}")
    elif open(f"{work}/{name}-reopened.mid", "rb").read() != open(f"{work}/{name}.mid", "rb").read():
        failures.append(f"{name}: MuseScore's MIDI export reopens as another melody")


def lilypond(work, name, keys, failures):
    score = write_score(work, name, keys)
    status, converted = run(["musicxml2ly", "-o", f"{name}.ly", score], work)
    status2, engraved = run(["lilypond", "-o", name, f"{name}.ly"], work)
    output = converted + engraved
    if status or status2 or "warning" in output.lower() or "error" in output.lower():
        failures.append(f"{name}: LilyPond: {output}")
        return
    if os.path.getsize(f"{work}/{name}.pdf") == 0:
        failures.append(f"{name}: LilyPond made no PDF")
    source = open(f"{work}/{name}.ly").read()
    staves = re.findall(r'\\context Staff = "(\d)"', source)
    if "\\new PianoStaff" not in source or staves != ["1", "2"]:
        failures.append(f"{name}: musicxml2ly writes no grand staff (staves {staves})")
    meters = set(re.findall(r"\\time (\d+/\d+)", source))
    if meters != {"4/4"}:
        failures.append(f"{name}: musicxml2ly writes the meters {sorted(meters)}")
    starts = system_starts(score)
    if source.count("\\break") != 2 * len(starts):  # in the voice of each staff
        failures.append(f"{name}: musicxml2ly writes {source.count(chr(92) + 'break')} line breaks for {len(starts)}")
    # LilyPond numbers the first bar of each line after the first, and its own breaks would show
    # more numbers. The widest systems are wider than one of its lines.
    if name != "widest-systems":
        _, text = run(["pdftotext", f"{name}.pdf", "-"], work)
        numbers = [line for line in text.split("\n") if line.isdigit() and line != "4"]  # 4: the meter
        if numbers != [number for number in starts if number != "4"]:
            failures.append(f"{name}: LilyPond starts lines at bars {numbers}, not {starts}")


def opened_with_notice(work, name, midi, keys, rest, failures):
    """Opens `midi`: the same melody as `keys` type, and one line that tells of the rest dropped."""
    subprocess.run([program, "--headless", "--midi", f"{work}/{name}-typed.mid"], input=keys.encode(), check=True)
    opened = subprocess.run([program, "--headless", "--open", midi, "--midi", f"{work}/{name}-opened.mid"],
                            input=b"s", capture_output=True)
    notice = (f"cantorivelle: --open {midi}: the rest of {rest} before the first note is dropped: "
              "the melody starts at its first note\n")
    if opened.returncode != 0:
        failures.append(f"{name}: refused: {opened.stderr.decode()}")
    elif opened.stderr.decode() != notice:
        failures.append(f"{name}: the notice reads {opened.stderr.decode()!r}, not {notice!r}")
    elif open(f"{work}/{name}-opened.mid", "rb").read() != open(f"{work}/{name}-typed.mid", "rb").read():
        failures.append(f"{name}: opens as another melody")


# A quarter rest, C5 D5 E5, then the halves F5 and G5.
LEADING_REST_SCORE = """<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Melody</part-name>
    <score-instrument id="P1-I1"><instrument-name>Piano</instrument-name></score-instrument></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>2</divisions><key><fifths>0</fifths></key>
        <time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
      <note><rest/><duration>2</duration><type>quarter</type></note>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><type>quarter</type></note>
      <note><pitch><step>D</step><octave>5</octave></pitch><duration>2</duration><type>quarter</type></note>
      <note><pitch><step>E</step><octave>5</octave></pitch><duration>2</duration><type>quarter</type></note>
    </measure>
    <measure number="2">
      <note><pitch><step>F</step><octave>5</octave></pitch><duration>4</duration><type>half</type></note>
      <note><pitch><step>G</step><octave>5</octave></pitch><duration>4</duration><type>half</type></note>
    </measure>
  </part>
</score-partwise>
"""

failures = []
with tempfile.TemporaryDirectory() as work:
    if case == "musescore-rest":
        with open(f"{work}/rest.musicxml", "w") as score:
            score.write(LEADING_REST_SCORE)
        run(["xvfb-run", "-a", "mscore3", "-o", "rest.mid", "rest.musicxml"], work)
        opened_with_notice(work, "musescore-rest", f"{work}/rest.mid", "2222 8 8 8b 8 s", "1 quarter note", failures)
        checked = 1
    elif case == "abc2midi":
        with open(f"{work}/rest.abc", "w") as tune:
            tune.write("X:1\nT:Two bars of rest\nM:4/4\nL:1/4\nK:C\nz4 | z4 | C D E F | G2 A2 |\n")
        status, output = run(["abc2midi", "rest.abc", "-o", "rest.mid"], work)
        if status != 0:
            sys.exit(f"FAIL: abc2midi: {output}")
        opened_with_notice(work, "abc2midi", f"{work}/rest.mid", "2" * 11 + " 8 8 8 8b 8 s", "8 quarter notes", failures)
        checked = 1
    else:
        check = {"musescore": musescore, "musescore-layout": musescore_layout, "musescore-midi": musescore_midi,
                 "lilypond": lilypond}[case]
        for name, keys in SCORES.items():
            check(work, name, keys, failures)
        checked = len(SCORES)
if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print(f"PASS: {case}: all {checked} as they should be")
