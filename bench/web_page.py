"""Figures of the page in a headless Chromium: the size of its WebAssembly,
how soon the title screen is drawn, how soon a key reaches the canvas, and
what keeping a fixed note costs with 1000 melodies kept.

Usage: /usr/bin/python3 bench/web_page.py PAGE_FOLDER
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web_e2e import Browser, serve  # noqa: E402

LOADS = 5
KEY_PRESSES = 40
KEPT_MELODIES = 1000
FIXED_NOTES = 30

# 1000 melodies as an earlier page kept them, in one array under one key
# (each with a MIDI file of about 100 bytes); the page takes them over.
KEEP_MANY = """
  const midi = btoa(String.fromCharCode(...Array.from({length: 100}, (_, i) => i)));
  const melodies = Array.from({length: arguments[0]}, (_, i) => ({
    id: 'bench' + i, changed: Date.now() - 1000 * (i + 1), notes: 10, link: 'm1:KKKKKKKKKK', midi}));
  localStorage.setItem('cantorivelle.melodies.1', JSON.stringify(melodies));
"""

# The time each fixed note's report takes the page (keeping it and showing
# it in the list), with the layout it leaves for the next frame.
WATCH_KEEPING = """
  window.keepMs = [];
  const program = window.cantorivelle.program;
  const changed = program.melodyChanged;
  program.melodyChanged = function(...report) {
    const start = performance.now();
    changed.apply(this, report);
    document.body.offsetHeight;
    window.keepMs.push(performance.now() - start);
  };
"""

# Notes the time of each key press and the animation frame it came in, and
# for the first canvas update after it, the delay and the frames gone by.
WATCH_KEYS = """
  window.keyDelays = [];
  let frame = 0;
  window.countFrames = true;
  (function count() { frame += 1; if (window.countFrames) requestAnimationFrame(count); })();
  let pressed = null;
  document.addEventListener('keydown', event => { pressed = {at: event.timeStamp, frame}; }, true);
  const program = window.cantorivelle.program;
  const shown = program.onPresent;
  program.onPresent = function() {
    shown();
    if (pressed === null) return;
    window.keyDelays.push([performance.now() - pressed.at, frame - pressed.frame]);
    pressed = null;
  };
"""


def main():
    page = os.path.abspath(sys.argv[1])
    wasm_bytes = os.path.getsize(os.path.join(page, "cantorivelle.wasm"))
    print(f"page WebAssembly: {wasm_bytes} bytes ({wasm_bytes / 1e6:.2f} MB; goal at most 1.5 MB)")

    server = serve(page)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    ready = []
    for load in range(LOADS):
        browser = Browser(url)
        try:
            browser.wait_for("window.cantorivelle.firstFrameMs !== null", what="the title screen")
            ready.append(browser.state("window.cantorivelle.firstFrameMs"))
            if load == LOADS - 1:
                browser.driver.execute_script(WATCH_KEYS)
                browser.end_start_up_waits()
                browser.driver.execute_script("window.keyDelays = [];")
                for press in range(KEY_PRESSES):
                    browser.press("2" if press % 2 == 0 else "8")  # the note starts at its highest step
                    browser.wait_for(f"window.keyDelays.length > {press}", what="the key on the canvas")
                delays = browser.state("window.keyDelays")
                browser.driver.execute_script("window.countFrames = false;")  # the page alone from here
                # The page's own thread while the editor waits for keys.
                browser.driver.execute_cdp_cmd("Performance.enable", {})

                def busy_seconds():
                    metrics = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
                    return {metric["name"]: metric["value"] for metric in metrics}["TaskDuration"]

                before, started = busy_seconds(), time.monotonic()
                time.sleep(5)
                idle_share = (busy_seconds() - before) / (time.monotonic() - started)
                frame_rate = browser.driver.execute_async_script("""
                    const done = arguments[0];
                    let frames = 0;
                    const start = performance.now();
                    (function count() {
                      frames += 1;
                      if (performance.now() - start < 1000) requestAnimationFrame(count);
                      else done(frames * 1000 / (performance.now() - start));
                    })();""")
        finally:
            browser.close()
    keep_ms = keeping_cost(url)
    server.shutdown()
    server.server_close()

    print(f"page ready (title screen drawn, from navigation start, fresh browser each time): "
          f"{min(ready):.0f} ms best, {statistics.median(ready):.0f} ms median, {max(ready):.0f} ms at most "
          f"of {LOADS} loads (goal within 1000 ms)")
    milliseconds = sorted(delay[0] for delay in delays)
    frames = max(delay[1] for delay in delays)
    print(f"key press to canvas updated: {statistics.median(milliseconds):.2f} ms median, "
          f"{milliseconds[-1]:.2f} ms at most over {len(delays)} presses; at most {frames} animation frame(s) "
          f"began in between, at {frame_rate:.0f} frames a second (goal: within one animation frame)")

    print(f"the page's thread busy while the editor waits for keys: {idle_share * 100:.2f} % "
          f"(the program's own wake-ups included; goal at most 0.5 %)")
    print(f"a fixed note kept with {KEPT_MELODIES} melodies kept (kept and shown in the list, layout included): "
          f"{statistics.median(keep_ms):.2f} ms median, {max(keep_ms):.2f} ms at most over {len(keep_ms)} notes "
          f"(goal at most 5 ms)")
    print("  each, in ms:", " ".join(f"{ms:.1f}" for ms in keep_ms))


def keeping_cost(url):
    browser = Browser(url)
    try:
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
        browser.driver.execute_script(KEEP_MANY, KEPT_MELODIES)
        browser.driver.refresh()
        browser.wait_for(f"document.querySelectorAll('[data-melody]').length === {KEPT_MELODIES}",
                         what="the kept melodies")
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen again")
        browser.driver.execute_script(WATCH_KEEPING)
        browser.end_start_up_waits()
        for note in range(FIXED_NOTES):
            browser.press(" ")
            browser.wait_for(f"window.keepMs.length > {note}", what="the note kept")
        return browser.state("window.keepMs")
    finally:
        browser.close()


if __name__ == "__main__":
    main()
