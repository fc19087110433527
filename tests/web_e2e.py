"""The page in a real headless Chromium: keys, canvas, sound and downloads.

Serves build-web/ on a loopback port, drives Debian's chromium through
chromedriver, and compares what the page shows and offers with what the
native program gives headless for the same keys.

Usage: /usr/bin/python3 tests/web_e2e.py NATIVE_PROGRAM PAGE_FOLDER [unittest options]
(the native build's tests/title_reference beside the program gives the title screen)
"""
import base64
import functools
import http.server
import io
import json
import os
import shutil
import subprocess
import struct
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import wave

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

NATIVE = PAGE = None

# A melody with every kind of key the editor takes: moves on the keypad and
# the main keyboard, a half note, quarter notes, beamed eighths.
MELODY = [Keys.NUMPAD2, Keys.NUMPAD2, "b", " ", "n", "8", "8", " ", "c", " ", Keys.NUMPAD2, " ", "n", "8"]
MELODY_BYTES = b"22b n88 c 2 n8"
DOWNLOAD_SUFFIXES = ("mid", "musicxml", "wav", "png")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def sounding(wav_bytes):
    """The samples of a 16-bit WAV that are not silent, and their summed level."""
    with wave.open(io.BytesIO(wav_bytes)) as wav:
        frames = wav.readframes(wav.getnframes())
    levels = [abs(value) for (value,) in struct.iter_unpack("<h", frames) if value]
    return [len(levels), sum(levels)]


def native_run(keys, folder):
    """The native program headless on `keys`; returns the files it wrote, by suffix."""
    os.makedirs(folder, exist_ok=True)
    paths = {suffix: os.path.join(folder, "melody." + suffix) for suffix in DOWNLOAD_SUFFIXES}
    command = [NATIVE, "--headless", "--midi", paths["mid"], "--wav", paths["wav"], "--screenshot", paths["png"]]
    if "--musicxml" in subprocess.run([NATIVE, "--help"], capture_output=True, text=True).stdout:
        command += ["--musicxml", paths["musicxml"]]
    subprocess.run(command, input=keys, check=True, capture_output=True)
    files = {}
    for suffix, path in paths.items():
        if os.path.exists(path):
            with open(path, "rb") as file:
                files[suffix] = file.read()
    return files


class Browser:
    def __init__(self, url, autoplay=True):
        self.profile = tempfile.mkdtemp(prefix="cantorivelle-chromium-")
        self.download_folder = tempfile.mkdtemp(prefix="cantorivelle-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--window-size=1000,900"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        if autoplay:
            flags.append("--autoplay-policy=no-user-gesture-required")
        else:
            flags.append("--autoplay-policy=document-user-activation-required")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.download_folder})
        self.driver.get(url)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.download_folder, ignore_errors=True)

    def state(self, expression):
        return self.driver.execute_script("return " + expression)

    def wait_for(self, expression, seconds=20, what=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.state(expression)
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError(f"the page never showed {what or expression}")

    def press(self, *keys):
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(key)
        actions.perform()

    def press_shift(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).key_up(Keys.SHIFT).perform()

    def end_start_up_waits(self):
        """Shift alone ends each of the three timed waits as it begins."""
        for count in range(1, 4):
            self.wait_for(f"window.cantorivelle.timedWaits.length >= {count}", what=f"timed wait {count}")
            self.press_shift()
        self.wait_for("document.getElementById('screen').width === 640", what="the graphics screen")

    def canvas_matches(self, png):
        """Whether the canvas holds exactly the pixels of `png`, decoded by the browser."""
        return self.driver.execute_async_script("""
            const [encoded, done] = arguments;
            const bytes = Uint8Array.from(atob(encoded), c => c.charCodeAt(0));
            createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                              {colorSpaceConversion: 'none', premultiplyAlpha: 'none'}).then(image => {
              const screen = document.getElementById('screen');
              if (screen.width !== image.width || screen.height !== image.height) return done(false);
              const expected = new OffscreenCanvas(image.width, image.height).getContext('2d');
              expected.drawImage(image, 0, 0);
              const want = expected.getImageData(0, 0, image.width, image.height).data;
              const have = screen.getContext('2d').getImageData(0, 0, image.width, image.height).data;
              for (let i = 0; i < want.length; ++i) if (want[i] !== have[i]) return done(false);
              done(true);
            });""", base64.b64encode(png).decode())

    def wait_for_canvas(self, png, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.canvas_matches(png):
                return
            time.sleep(0.05)
        raise AssertionError("the canvas never showed the native program's screen")

    def download_links(self):
        return {link.get_attribute("download"): link
                for link in self.driver.find_elements(By.CSS_SELECTOR, "#downloads a[download]")}

    def download(self, link, seconds=10):
        """Clicks the link as a user would and returns the bytes the browser saved."""
        name = link.get_attribute("download")
        path = os.path.join(self.download_folder, name)
        if os.path.exists(path):
            os.remove(path)  # or the browser saves the new one beside it, under another name
        link.click()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as file:
                    return file.read()
            time.sleep(0.05)
        raise AssertionError(f"{name} was never saved")

    def requested_urls(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(PAGE)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/"
        cls.work = tempfile.mkdtemp(prefix="cantorivelle-web-")

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def open(self, autoplay=True):
        browser = Browser(self.url, autoplay)
        self.addCleanup(browser.close)
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
        return browser

    def test_a_melody_shows_sounds_and_downloads_as_the_native_program_gives_it(self):
        typed = native_run(MELODY_BYTES, os.path.join(self.work, "typed"))
        played = native_run(MELODY_BYTES + b"s", os.path.join(self.work, "played"))
        title = os.path.join(self.work, "title.png")
        subprocess.run([os.path.join(os.path.dirname(NATIVE), "tests", "title_reference"), title], check=True)
        with open(title, "rb") as file:
            title_png = file.read()
        browser = self.open()
        browser.wait_for_canvas(title_png)  # the text screen, through the font the page loaded
        audio = browser.state("[window.cantorivelleAudio.state, window.cantorivelleAudio.sampleRate]")
        self.assertEqual(audio, ["running", 48000])
        self.assertFalse(browser.state("document.getElementById('notice').hidden === false"))

        browser.end_start_up_waits()
        browser.press(*MELODY)
        browser.wait_for_canvas(typed["png"])

        browser.press("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        self.assertEqual(browser.state("window.cantorivelle.status"), 0)
        links = browser.download_links()
        self.assertEqual(set(links), {"melody." + suffix for suffix in played})
        for name, link in links.items():
            self.assertEqual(browser.download(link), played[name.split(".")[1]], name)
        self.assertTrue(browser.state("document.getElementById('restart').hidden === false"))
        # Every sample of the melody went out through Web Audio, none lost, none changed.
        self.assertGreater(sounding(played["wav"])[0], 0)
        self.assertEqual(browser.state("[window.cantorivelle.soundingSamples, window.cantorivelle.soundingLevel]"),
                         sounding(played["wav"]))

        # Everything the browser fetched over the network came from the page's own server
        # (chrome:// pages of the browser's own download bubble are no fetch).
        origin = self.url.rstrip("/")
        fetched = [url for url in browser.requested_urls()
                   if urllib.parse.urlsplit(url).scheme in ("http", "https", "ws", "wss", "ftp", "blob")]
        self.assertIn(origin + "/cantorivelle.wasm", fetched)
        self.assertEqual([url for url in fetched if not url.startswith((origin + "/", "blob:" + origin + "/"))], [])

    def test_no_note_fixed_gives_no_midi_and_a_restart_begins_again(self):
        native = native_run(b"s", os.path.join(self.work, "empty"))
        self.assertNotIn("mid", native)
        browser = self.open()
        browser.end_start_up_waits()
        browser.press("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        links = browser.download_links()
        self.assertNotIn("melody.mid", links)
        self.assertEqual(set(links), {"melody." + suffix for suffix in native})
        self.assertEqual(browser.download(links["melody.png"]), native["png"])
        self.assertEqual(browser.download(links["melody.wav"]), native["wav"])

        browser.driver.find_element(By.ID, "restart").click()
        browser.wait_for("window.cantorivelle.timedWaits.length >= 1", what="the title screen again")
        self.assertEqual(browser.state("[document.getElementById('screen').width, window.cantorivelle.ended]"),
                         [720, False])
        self.assertEqual(browser.download_links(), {})
        # The second run is a whole run with its own files. Its sound stops once the melody has
        # begun, as when the browser suspends it: the melody then keeps its time by the clock.
        one_note = native_run(b" s", os.path.join(self.work, "one-note"))
        browser.end_start_up_waits()
        browser.press(" ", "s")
        browser.state("window.cantorivelleAudio.suspend()")
        browser.wait_for("window.cantorivelle.ended", what="the end of the second run")
        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")
        links = browser.download_links()
        self.assertEqual(set(links), {"melody." + suffix for suffix in one_note})
        self.assertEqual(browser.download(links["melody.wav"]), one_note["wav"])

    def test_blocked_sound_is_announced_and_starts_at_the_first_key(self):
        browser = self.open(autoplay=False)
        browser.wait_for("document.getElementById('notice').hidden === false", what="the notice")
        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")
        browser.press("n")  # a browser lets a gesture start the sound; Shift alone is none
        browser.wait_for("window.cantorivelleAudio.state === 'running'", what="running sound")
        browser.wait_for("document.getElementById('notice').hidden", what="the notice gone")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    NATIVE, PAGE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
