#!/usr/bin/env bash
# Builds Cantorivelle in Release and prints the figures that tell how fast
# and frugal it is. Installs what it needs first (scripts/setup.sh).
# Usage: bench/run.sh
set -euo pipefail
export CANTORIVELLE_RUN_BY=${CANTORIVELLE_RUN_BY:-bench/run.sh}  # the script that messages about missing packages name
cd "$(dirname "$0")/.."
scripts/setup.sh --for-tests --no-build
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCANTORIVELLE_BENCHMARKS=ON -DCANTORIVELLE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
program=build-bench/cantorivelle
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

echo
echo "== models (Google Benchmark)"
# Debian builds libbenchmark without NDEBUG, so it warns "Library was built as
# DEBUG": that is its own set-up and reporting. The timed loops are inlined
# from its header and built here in Release, so the figures are not affected.
echo "(the library's DEBUG warning below concerns its own set-up and reports; the timed loops are built here in Release)"
build-bench/bench/cantorivelle_bench --benchmark_min_time=0.5

echo
echo "== whole headless runs"
/usr/bin/python3 bench/headless_runs.py "$program" build-bench

echo
echo "== the largest MIDI files --open takes"
/usr/bin/python3 bench/midi_open.py "$program"

echo
echo "== libFuzzer, a minute over each target (ASan and UBSan, one core)"
# The long runs; the test phase runs each target for 10 s and merges what is new.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_FUZZ=ON \
  -DCANTORIVELLE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_program fuzz_midi_reader fuzz_font >/dev/null
for target in "fuzz_program corpus 1024" "fuzz_midi_reader midi_corpus 4096" "fuzz_font font-corpus 8192"; do
  read -r name folder max_len <<<"$target"
  mkdir "$work/$folder"
  cp tests/fuzz/"$folder"/* "$work/$folder/"
  build-fuzz/"$name" -max_total_time=60 -max_len="$max_len" -print_final_stats=1 "$work/$folder" 2>&1 |
    awk -v name="$name" '/^#[0-9]+/ && / cov: / {for (i = 1; i < NF; i++) if ($i == "cov:") cov = $(i + 1)}
         /stat::number_of_executed_units/ {runs = $2} /stat::average_exec_per_sec/ {rate = $2}
         END {printf "%s: %d inputs in 60 s, %d inputs a second on one core, %d edges covered\n", name, runs, rate, cov}'
done

echo
echo "== bad inputs and piped outputs"
/usr/bin/python3 - "$program" "$work" <<'PY'
import gzip, os, subprocess, sys, time
program, work = sys.argv[1], sys.argv[2]
with open(f"{work}/bomb.psf.gz", "wb") as bomb:
    bomb.write(gzip.compress(bytes(256 << 20), 9))  # 256 MiB of zeros
os.mkfifo(f"{work}/fifo.psf")
def measure(what, arguments, stdin=b""):
    # GNU time gives the peak memory of the program alone, but its clock counts
    # in 10 ms: the wall time is read here, around it, to the microsecond.
    began = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", program, "--headless", *arguments], input=stdin,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - began
    kb = run.stderr.decode().split()[-1]
    print(f"{what}: exit {run.returncode} after {elapsed * 1000:.2f} ms, peak resident memory {int(kb) / 1024:.1f} MB")
for name, path in [("--font /dev/zero", "/dev/zero"), ("--font FIFO", f"{work}/fifo.psf"),
                   ("--font gzip bomb (256 MiB of zeros)", f"{work}/bomb.psf.gz")]:
    measure(name, ["--font", path])
measure("full 120-note score with --wav - (held whole for the pipe)", ["--wav", "-"], b" " * 120)
PY

echo
echo "== the window (Xvfb)"
# Idle cost, key to screen, first tone, keys from a pipe, memory.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_DISKAUDIOFILE=/dev/null
# The melodies the window keeps stay out of the user's own folders (no Music folder is set there).
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
SDL_AUDIODRIVER=disk build-bench/bench/window_bench 2>/dev/null
# The same with a note kept at each key, on a real disk (the build tree; /tmp may be a tmpfs). Goal: the
# median within 1 ms of the run without; on the run's own thread, the fsyncs would stand before each frame.
kept_data=$(mktemp -d -p build-bench)
for keeping in --keep --keep-on-the-run-thread; do
  XDG_DATA_HOME="$kept_data" SDL_AUDIODRIVER=disk build-bench/bench/window_bench "$keeping" 2>/dev/null | grep 'key press'
done
rm -rf "$kept_data"
SDL_AUDIODRIVER=dummy build-bench/bench/window_bench --tone-only 2>/dev/null
/usr/bin/python3 - "$program" <<'PY'
import glob, os, subprocess, sys, time
program = sys.argv[1]

def start(audio, stdin, timed=False):
    """The program in its window, taken past the three timed waits by Shift presses."""
    env = dict(os.environ, SDL_AUDIODRIVER=audio)
    # GNU time measures from a small parent: a child forked from Python would count Python's pages too.
    command = ["/usr/bin/time", "-f", "%M", program] if timed else [program]
    app = subprocess.Popen(command, stdin=stdin, stderr=subprocess.PIPE if timed else subprocess.DEVNULL, env=env)
    time.sleep(1)
    for _ in range(3):
        subprocess.run(["xdotool", "key", "shift"], check=True)
        time.sleep(0.3)
    time.sleep(0.5)
    return app

def cpu_and_wakeups(pid):
    """CPU seconds of the process, and its threads' voluntary context switches."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    switches = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(status) as lines:
            switches += sum(int(line.split()[1]) for line in lines if line.startswith("voluntary_ctxt_switches"))
    return time.monotonic(), cpu, switches

# The editor waiting for a key, with SDL's disk audio driver.
app = start("disk", subprocess.DEVNULL)
t0, cpu0, woke0 = cpu_and_wakeups(app.pid)
time.sleep(10)
t1, cpu1, woke1 = cpu_and_wakeups(app.pid)
app.terminate()
app.wait()
print(f"window idle in the editor: {100 * (cpu1 - cpu0) / (t1 - t0):.2f} % of one core, "
      f"{(woke1 - woke0) / (t1 - t0):.1f} wake-ups a second (all threads, 10 s, disk audio)")

# Keys from a pipe once the editor is up: the note moved up and down.
keys = b"28" * 500000
app = start("dummy", subprocess.PIPE)
began = time.perf_counter()
app.stdin.write(keys)
app.stdin.close()
app.wait()
elapsed = time.perf_counter() - began
print(f"keys piped into the window: {len(keys)} in {elapsed:.2f} s, {len(keys) / elapsed:.0f} keys a second")

# A melody typed on standard input.
app = start("dummy", subprocess.PIPE, timed=True)
_, err = app.communicate(b"22b 8888c  n 2222 s")
peak_mb = int(err.decode().split()[-1]) / 1024
print(f"peak resident memory of a window run (a melody written and played): {peak_mb:.1f} MB")
PY

echo
echo "== the page (headless Chromium)"
scripts/build-web.sh >/dev/null
/usr/bin/python3 bench/web_page.py build-web
