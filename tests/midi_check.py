#!/usr/bin/python3
"""The melody kept as MIDI, read back by a real MIDI parser (mido) and
rendered by a real synthesizer (timidity).
Usage: midi_check.py PROGRAM CASE   (CASE: parse or render)"""
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # ctest's code for a test that cannot run here

program, case = sys.argv[1], sys.argv[2]
# Half G5, quarter F2, two eighth C4, quarters C4 to the end of the first
# system, then a half A4 on the second.
keys = "b n" + "2" * 22 + " " + "8" * 11 + "c  n" + " " * 36 + "b" + "8" * 5 + " s"
expected = [(79, 960), (41, 480), (60, 240), (60, 240)] + [(60, 480)] * 36 + [(69, 960)]
# The speaker's clock ticks for the file's half, quarter and eighth (480 ticks
# a quarter), each tick 33 x 2048 cycles of the 1193180 Hz clock.
SPEAKER_TICKS = {960: 6, 480: 3, 240: 2}
TICK_SECONDS = 33 * 2048 / 1193180

with tempfile.TemporaryDirectory() as work:
    midi_path = f"{work}/melody.mid"
    subprocess.run([program, "--headless", "--midi", midi_path], input=keys.encode(), check=True)
    if case == "parse":
        import mido
        midi = mido.MidiFile(midi_path)
        assert midi.type == 0, midi.type
        assert midi.ticks_per_beat == 480, midi.ticks_per_beat
        assert len(midi.tracks) == 1
        track = list(midi.tracks[0])
        assert track[0].type == "track_name" and track[0].name == "Cantorivelle", track[0]
        tempos = [m.tempo for m in track if m.type == "set_tempo"]
        # The quarter's time, then the run of two eighths at 4/3 of it, then back.
        assert tempos == [169926, 226568, 169926], tempos
        meters = [(m.numerator, m.denominator) for m in track if m.type == "time_signature"]
        assert meters == [(4, 4)], meters
        programs = [m.program for m in track if m.type == "program_change"]
        assert programs == [80], programs  # General MIDI program 81, square lead
        assert track[-1].type == "end_of_track"
        notes, clock, sounding = [], 0, None
        onsets, seconds, tempo = [], 0.0, None
        for message in track:
            clock += message.time
            if message.time:
                seconds += mido.tick2second(message.time, midi.ticks_per_beat, tempo)
            if message.type == "set_tempo":
                tempo = message.tempo
            if message.type == "note_on" and message.velocity > 0:
                assert sounding is None, "notes overlap"
                assert message.velocity == 100
                sounding = (message.note, clock)
                onsets.append(seconds)
            elif message.type == "note_off" or (message.type == "note_on" and message.velocity == 0):
                note, start = sounding
                assert message.note == note
                notes.append((note, clock - start))
                sounding = None
        assert notes == expected, notes
        # Each note ends where the next starts: no rests between them.
        assert clock == sum(length for _, length in expected), clock
        # Each note starts within 1 ms of the speaker's time.
        speaker, worst = 0, 0.0
        for (_, length), onset in zip(expected, onsets):
            worst = max(worst, abs(onset - speaker * TICK_SECONDS))
            speaker += SPEAKER_TICKS[length]
        assert worst < 0.001, worst
        print(f"PASS: {len(notes)} notes, tempos {tempos}, onsets within {worst * 1e6:.1f} us of the speaker")
    elif case == "render":
        timidity = shutil.which("timidity")
        if timidity is None:
            print("SKIP: timidity is not installed (scripts/setup.sh --for-tests installs it)")
            sys.exit(SKIP)
        wav_path = f"{work}/melody.wav"
        subprocess.run([timidity, "-Ow", "-o", wav_path, midi_path], check=True, stdout=subprocess.DEVNULL)
        import wave
        with wave.open(wav_path) as rendered:
            seconds = rendered.getnframes() / rendered.getframerate()
        music = sum(SPEAKER_TICKS[length] for _, length in expected) * TICK_SECONDS
        assert seconds >= music, (seconds, music)
        print(f"PASS: timidity rendered {seconds:.2f} s for {music:.2f} s of music")
    else:
        sys.exit(f"unknown case {case}")
