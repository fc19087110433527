#!/usr/bin/python3
"""Whole headless runs of the full score (bench/full_score.py) with --wav:
the median wall time to tmpfs and to disk, paired runs against sox making
the same melody and against the same run with every output, --version, and
the peak resident memory, each beside its goal.

Usage: headless_runs.py PROGRAM DISK_FOLDER
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

RUNS = 60
PAIRS = 200  # the median of 60 moved by half a ratio from run to run on a shared machine
MEMORY_RUNS = 10
bench = Path(__file__).resolve().parent


def spawn_and_wait(argv, stdin_path=None):
    """Wall seconds of one run, from the spawn to the reaping; fails on a non-zero status."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path or os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"headless_runs: {argv[0]} failed with status {os.waitstatus_to_exitcode(status)}")
    return elapsed


def verdict(met):
    return "met" if met else "MISSED"


def paired(first, second, first_stdin=None, second_stdin=None):
    """Runs of the two commands in turn; their times, and the second's over the first's, pair by pair.

    Every other pair runs the second command first: on this kind of machine the
    run that comes second in a pair is often 10-20 % slower, whichever it is."""
    spawn_and_wait(first, first_stdin)
    spawn_and_wait(second, second_stdin)
    firsts, seconds, ratios = [], [], []
    for pair in range(PAIRS):
        if pair % 2:
            seconds.append(spawn_and_wait(second, second_stdin))
            firsts.append(spawn_and_wait(first, first_stdin))
        else:
            firsts.append(spawn_and_wait(first, first_stdin))
            seconds.append(spawn_and_wait(second, second_stdin))
        ratios.append(seconds[-1] / firsts[-1])
    return firsts, seconds, ratios


def spread(values, scale=1000, unit="ms"):
    return (f"median {statistics.median(values) * scale:.2f} {unit} "
            f"(min {min(values) * scale:.2f}, max {max(values) * scale:.2f}, {len(values)} runs)")


def main():
    program, disk = sys.argv[1], Path(sys.argv[2])
    memory = Path("/dev/shm") if Path("/dev/shm").is_dir() else Path(tempfile.gettempdir())
    with tempfile.TemporaryDirectory(dir=memory) as tmpfs, tempfile.TemporaryDirectory(dir=disk) as on_disk:
        keys = Path(tmpfs) / "full-score.keys"
        keys.write_text(subprocess.run([bench / "full_score.py", "keys"], capture_output=True, text=True,
                                       check=True).stdout)
        to_tmpfs = [program, "--headless", "--wav", f"{tmpfs}/full.wav"]
        to_disk = [program, "--headless", "--wav", f"{on_disk}/full.wav"]
        sox = subprocess.run([bench / "full_score.py", "sox", f"{tmpfs}/sox.wav"], capture_output=True,
                             text=True, check=True).stdout.split("\n")[:-1]

        spawn_and_wait(to_tmpfs, keys)  # warm-up: caches, the WAV's folder
        with wave.open(f"{tmpfs}/full.wav") as made:
            music = made.getnframes() / made.getframerate()
        tmpfs_times = [spawn_and_wait(to_tmpfs, keys) for _ in range(RUNS)]
        print(f"full score (120 notes, all three values, both system changes) with --wav, {music:.1f} s of music")
        print(f"  to tmpfs: {spread(tmpfs_times)}: "
              f"{music / statistics.median(tmpfs_times):.0f} x faster than real time")

        spawn_and_wait(to_disk, keys)
        disk_times = [spawn_and_wait(to_disk, keys) for _ in range(RUNS // 2)]
        print(f"  to disk, with the fsync that makes the file durable: {spread(disk_times)}: "
              f"{music / statistics.median(disk_times):.0f} x; the fsync adds about "
              f"{(statistics.median(disk_times) - statistics.median(tmpfs_times)) * 1000:.1f} ms")

        _, sox_times, ratios = paired(to_tmpfs, sox, first_stdin=keys)
        print(f"  sox making the same melody (one square-wave synth per note), to tmpfs: {spread(sox_times)}")
        print(f"  paired, sox time / Cantorivelle time: median {statistics.median(ratios):.1f} x "
              f"(min {min(ratios):.1f}, max {max(ratios):.1f}, {PAIRS} pairs; "
              f"goal at least 5 x: {verdict(statistics.median(ratios) >= 5)})")

        every_output = [*to_tmpfs, "--screenshot", f"{tmpfs}/full.png", "--midi", f"{tmpfs}/full.mid",
                        "--musicxml", f"{tmpfs}/full.musicxml"]
        _, all_times, ratios = paired(to_tmpfs, every_output, keys, keys)
        print(f"  with all four outputs (--wav, --screenshot, --midi, --musicxml): {spread(all_times)}")
        print(f"  paired, all four outputs / --wav alone: median {statistics.median(ratios):.2f} x "
              f"(min {min(ratios):.2f}, max {max(ratios):.2f}, {PAIRS} pairs; "
              f"goal at most 1.5 x: {verdict(statistics.median(ratios) <= 1.5)})")

        version = [program, "--version"]
        spawn_and_wait(version)
        print(f"--version: {spread([spawn_and_wait(version) for _ in range(RUNS)])}")

        # GNU time measures from a small parent: a child forked from Python would count Python's pages too.
        peaks = []
        for _ in range(MEMORY_RUNS):
            with open(keys, "rb") as stdin:
                measured = subprocess.run(["/usr/bin/time", "-f", "%M", *to_tmpfs], stdin=stdin, check=True,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            peaks.append(int(measured.stderr.split()[-1]) / 1024)
        print(f"  peak resident memory of the full score with --wav: median {statistics.median(peaks):.2f} MB "
              f"(min {min(peaks):.2f}, max {max(peaks):.2f}, {MEMORY_RUNS} runs; shared libraries included; "
              f"goal under 4 MB: {verdict(statistics.median(peaks) < 4)})")


main()
