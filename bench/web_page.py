"""Figures of the page in a headless Chromium: the size of its WebAssembly,
how soon the title screen is drawn, and how soon a key reaches the canvas.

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


if __name__ == "__main__":
    main()
