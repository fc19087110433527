#!/usr/bin/env bash
# Builds Cantorivelle in Release and prints the figures that tell how fast
# and frugal it is. Usage: bench/run.sh   (after scripts/setup.sh --for-tests)
set -euo pipefail
cd "$(dirname "$0")/.."
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCANTORIVELLE_BENCHMARKS=ON -DCANTORIVELLE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
program=build-bench/cantorivelle
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

echo
echo "== models (Google Benchmark)"
build-bench/bench/cantorivelle_bench --benchmark_min_time=0.5

echo
echo "== whole headless runs"
python3 - "$program" "$work" <<'PY'
import subprocess, sys, time, wave
program, work = sys.argv[1], sys.argv[2]
full_score = b" " * 120
best = None
for _ in range(5):
    start = time.perf_counter()
    subprocess.run([program, "--headless", "--wav", f"{work}/full.wav"], input=full_score, check=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
with wave.open(f"{work}/full.wav") as w:
    music = w.getnframes() / w.getframerate()
# GNU time measures from a small parent: a child forked from Python would count Python's pages too.
measured = subprocess.run(["/usr/bin/time", "-f", "%M", program, "--headless", "--wav", f"{work}/full.wav"],
                          input=full_score, check=True, stderr=subprocess.PIPE)
peak_mb = int(measured.stderr.decode().split()[-1]) / 1024
print(f"full 120-note score with --wav: {music:.1f} s of music in {best * 1000:.1f} ms of wall time, "
      f"{music / best:.0f} x faster than real time (best of 5)")
print(f"peak resident memory of a headless full run: {peak_mb:.1f} MB (shared libraries included)")
PY

echo
echo "== bad inputs and piped outputs"
python3 - "$program" "$work" <<'PY'
import gzip, os, subprocess, sys
program, work = sys.argv[1], sys.argv[2]
with open(f"{work}/bomb.psf.gz", "wb") as bomb:
    bomb.write(gzip.compress(bytes(256 << 20), 9))  # 256 MiB of zeros
os.mkfifo(f"{work}/fifo.psf")
def measure(what, arguments, stdin=b""):
    run = subprocess.run(["/usr/bin/time", "-f", "%e %M", program, "--headless", *arguments], input=stdin,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds, kb = run.stderr.decode().split()[-2:]
    print(f"{what}: exit {run.returncode} after {float(seconds) * 1000:.0f} ms, peak resident memory {int(kb) / 1024:.1f} MB")
for name, path in [("--font /dev/zero", "/dev/zero"), ("--font FIFO", f"{work}/fifo.psf"),
                   ("--font gzip bomb (256 MiB of zeros)", f"{work}/bomb.psf.gz")]:
    measure(name, ["--font", path])
measure("full 120-note score with --wav - (held whole for the pipe)", ["--wav", "-"], b" " * 120)
PY

echo
echo "== the window (Xvfb)"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=dummy
build-bench/bench/window_bench
python3 - "$program" <<'PY'
import subprocess, sys, time
program = sys.argv[1]
# A melody typed on standard input; Shift presses in the window end the three waits.
app = subprocess.Popen(["/usr/bin/time", "-f", "%M", program], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
time.sleep(1)
for _ in range(3):
    subprocess.run(["xdotool", "key", "shift"], check=True)
    time.sleep(0.3)
_, err = app.communicate(b"22b 8888c  n 2222 s")
peak_mb = int(err.decode().split()[-1]) / 1024
print(f"peak resident memory of a window run (a melody written and played): {peak_mb:.1f} MB")
PY

echo
echo "== the page (headless Chromium)"
scripts/build-web.sh >/dev/null
/usr/bin/python3 bench/web_page.py build-web
