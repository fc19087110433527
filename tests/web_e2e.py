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
import re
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

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_home import use_private_home  # noqa: E402

from PIL import Image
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
FIXED_BYTES = b"22b n88 c 2 "  # its notes fixed: what the page keeps of it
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


# A name of the page's own server that is not "localhost": the browser
# reaches it on the loopback address, but the page is no secure context there,
# as it would not be over plain http from another machine.
INSECURE_HOST = "cantorivelle-page.test"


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


def native_refusal(path):
    """What the native program says of a melody file it cannot open, after its --open PATH."""
    result = subprocess.run([NATIVE, "--headless", "--open", path], input=b"", capture_output=True)
    assert result.returncode != 0
    line = result.stderr.decode().strip()
    prefix = f"cantorivelle: --open {path}: "
    assert line.startswith(prefix), line
    return line[len(prefix):]


def phone(driver):
    """A 390x844 phone of pixel ratio 3 with a touch screen."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def phone_on_its_side(driver):
    """The same phone in landscape: 844x390."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True,
                            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def desktop(driver):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})


class Browser:
    def __init__(self, url, autoplay=True, setup=None, flags=(), display=None):
        self.profile = tempfile.mkdtemp(prefix="cantorivelle-chromium-")
        self.download_folder = tempfile.mkdtemp(prefix="cantorivelle-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        flags = ["--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--window-size=1000,900", *flags]
        if display is None:
            flags.append("--headless")
        else:  # a window on that X display, which takes the keys xdotool types there
            flags += ["--ozone-platform=x11", "--window-position=0,0"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        if autoplay:
            flags.append("--autoplay-policy=no-user-gesture-required")
        else:
            flags.append("--autoplay-policy=document-user-activation-required")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        environment = None if display is None else {**os.environ, "DISPLAY": display}
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver", env=environment), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.download_folder})
        if setup:
            setup(self.driver)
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

    def tap(self, element):
        """A finger's tap in the middle of `element`."""
        box = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];", element)
        point = {"x": box[0], "y": box[1]}
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def tap_key(self, key):
        self.tap(self.driver.find_element(By.CSS_SELECTOR, f'button[data-key="{key}"]'))

    def screenshot(self):
        """The page as the screen shows it, in device pixels."""
        data = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def source_picture(self):
        """The machine's picture, one pixel a pixel, as the program drew it."""
        url = self.state("document.getElementById('screen').toDataURL('image/png')")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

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
              // A copy is read, not the page's own canvas, which is drawn and never read back.
              const copy = new OffscreenCanvas(image.width, image.height).getContext('2d');
              copy.drawImage(screen, 0, 0);
              const have = copy.getImageData(0, 0, image.width, image.height).data;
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

    def download(self, link, seconds=10, name=None):
        """Clicks the link (or button) as a user would and returns the bytes the browser saved as `name`."""
        name = name or link.get_attribute("download")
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

    def warnings(self):
        """The console's warnings and errors since the last call."""
        return [entry for entry in self.driver.get_log("browser") if entry["level"] in ("WARNING", "SEVERE")]

    def requested_urls(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls


class ServedPageTest(unittest.TestCase):
    """The built page served for the whole class, a folder for its files, and a browser a test."""
    work_prefix = "cantorivelle-web-"

    @classmethod
    def setUpClass(cls):
        cls.server = serve(PAGE)
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/"
        cls.work = tempfile.mkdtemp(prefix=cls.work_prefix)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def open(self, autoplay=True, setup=None, url=None):
        browser = Browser(url or self.url, autoplay, setup)
        self.addCleanup(browser.close)
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
        return browser


class PageTest(ServedPageTest):

    def test_a_melody_shows_sounds_and_downloads_as_the_native_program_gives_it(self):
        typed = native_run(MELODY_BYTES, os.path.join(self.work, "typed"))
        played = native_run(MELODY_BYTES + b"s", os.path.join(self.work, "played"))
        title = os.path.join(self.work, "title.png")
        subprocess.run([os.path.join(os.path.dirname(NATIVE), "tests", "title_reference"), title], check=True)
        with open(title, "rb") as file:
            title_png = file.read()
        browser = self.open()
        browser.wait_for_canvas(title_png)  # the text screen, through the font the page loaded
        # Sound is allowed, but nothing sounds yet: the audio sleeps (once it has started, allowed).
        browser.wait_for("window.cantorivelleAudio.state === 'suspended'", what="the audio asleep")
        self.assertEqual(browser.state("window.cantorivelleAudio.sampleRate"), 48000)
        self.assertFalse(browser.state("document.getElementById('notice').hidden === false"))

        browser.end_start_up_waits()
        browser.press(*MELODY)
        browser.wait_for_canvas(typed["png"])

        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")

        browser.press("s")
        # The page's thread busy for 50 ms at a time while the melody plays: the sound goes on,
        # the audio running until the whole melody has sounded (the browser tells the page of
        # its state a moment after the sound has begun).
        heard = sounding(played["wav"])
        browser.wait_for("window.cantorivelle.soundingSamples > 0", what="the melody sounding")
        for _ in range(3):
            browser.wait_for(f"window.cantorivelleAudio.state === 'running' || "
                             f"window.cantorivelle.soundingSamples >= {heard[0]}", what="the audio running")
            browser.state("(() => { const end = performance.now() + 50; while (performance.now() < end) {} })()")
            time.sleep(0.2)  # the sound between two busy moments, not a wait for a condition
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        browser.wait_for_canvas(played["png"])  # the played melody stays shown, not a blank screen
        self.assertEqual(browser.state("window.cantorivelle.status"), 0)
        self.assertEqual(browser.state("window.cantorivelle.underruns"), 0)
        browser.wait_for("window.cantorivelleAudio.state === 'suspended'", what="the audio asleep after the run")
        links = browser.download_links()
        self.assertEqual(set(links), {"melody." + suffix for suffix in played})
        for name, link in links.items():
            self.assertEqual(browser.download(link), played[name.split(".")[1]], name)
        self.assertTrue(browser.driver.find_element(By.ID, "restart").is_displayed())
        # Every sample of the melody went out through Web Audio, none lost, none changed.
        self.assertGreater(heard[0], 0)
        self.assertEqual(browser.state("[window.cantorivelle.soundingSamples, window.cantorivelle.soundingLevel]"),
                         heard)

        # Everything the browser fetched over the network came from the page's own server
        # (chrome:// pages of the browser's own download bubble are no fetch).
        origin = self.url.rstrip("/")
        fetched = [url for url in browser.requested_urls()
                   if urllib.parse.urlsplit(url).scheme in ("http", "https", "ws", "wss", "ftp", "blob")]
        self.assertIn(origin + "/cantorivelle.wasm", fetched)
        self.assertEqual([url for url in fetched if not url.startswith((origin + "/", "blob:" + origin + "/"))], [])
        self.assertEqual(browser.warnings(), [])  # in the whole run, from the first load on

    def test_no_note_fixed_gives_no_midi_and_a_restart_begins_again(self):
        native = native_run(b"s", os.path.join(self.work, "empty"))
        self.assertNotIn("mid", native)
        browser = self.open()
        browser.end_start_up_waits()
        browser.press("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        links = browser.download_links()
        self.assertNotIn("melody.mid", links)
        # Nothing sounded: the page offers no WAV, where the native program writes a header alone.
        self.assertEqual(sounding(native["wav"]), [0, 0])
        self.assertEqual(set(links), {"melody." + suffix for suffix in native if suffix != "wav"})
        self.assertEqual(browser.download(links["melody.png"]), native["png"])

        browser.driver.find_element(By.ID, "restart").click()
        browser.wait_for("window.cantorivelle.timedWaits.length >= 1", what="the title screen again")
        self.assertEqual(browser.state("[document.getElementById('screen').width, window.cantorivelle.ended]"),
                         [720, False])
        self.assertEqual(browser.download_links(), {})
        # The second run is a whole run with its own files. Its sound stops once the melody has
        # begun, and stays off: the melody then keeps its time by the clock.
        one_note = native_run(b" s", os.path.join(self.work, "one-note"))
        browser.end_start_up_waits()
        # The context stopped from outside and kept off, as a browser may.
        browser.state("window.cantorivelleAudio.resume = () => Promise.resolve()")
        browser.press(" ", "s")
        browser.state("window.cantorivelleAudio.suspend()")
        browser.wait_for("document.getElementById('notice').hidden === false", what="the notice of sound kept off")
        browser.wait_for("window.cantorivelle.ended", what="the end of the second run")
        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")
        links = browser.download_links()
        self.assertEqual(set(links), {"melody." + suffix for suffix in one_note})
        self.assertEqual(browser.download(links["melody.wav"]), one_note["wav"])

    def test_after_one_visit_the_page_loads_with_the_network_off(self):
        server = serve(PAGE)
        try:
            browser = Browser(f"http://127.0.0.1:{server.server_address[1]}/")
            self.addCleanup(browser.close)
            browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
            browser.wait_for("navigator.serviceWorker.controller !== null", what="the service worker in charge")
            kept = browser.driver.execute_async_script("""
                const done = arguments[0];
                caches.open('cantorivelle-page').then(cache => cache.keys())
                  .then(requests => done(requests.map(request => new URL(request.url).pathname)));""")
            # Every file the page is made of, its modules among them (the page itself is "/").
            files = {"/" + os.path.relpath(os.path.join(folder, name), PAGE)
                     for folder, _, names in os.walk(PAGE) for name in names}
            self.assertEqual(set(kept), files - {"/index.html", "/service_worker.js"} | {"/"})
        finally:
            server.shutdown()
            server.server_close()
        browser.driver.execute_cdp_cmd("Network.enable", {})
        browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle && window.cantorivelle.timedWaits.length >= 1",
                         what="the title screen, offline")
        browser.end_start_up_waits()
        browser.press(" ", "s")
        browser.wait_for("window.cantorivelle.ended", what="the end of an offline run")
        self.assertEqual(browser.warnings(), [])

    def test_the_page_is_installable_and_its_tab_shows_the_icon(self):
        browser = self.open()
        manifest = browser.driver.execute_async_script("""
            const done = arguments[0];
            const link = document.querySelector('link[rel=manifest]');
            fetch(link.href).then(response => response.json()).then(async manifest => {
              // Each icon as the browser decodes it, against the size the manifest gives.
              for (const icon of manifest.icons) {
                const blob = await (await fetch(new URL(icon.src, link.href))).blob();
                if (icon.type === 'image/png') {
                  const image = await createImageBitmap(blob);
                  icon.decoded = image.width + 'x' + image.height;
                } else {
                  icon.decoded = (await blob.text()).includes('<svg') ? 'any' : 'not an SVG';
                }
              }
              const shown = document.querySelector('link[rel=icon]');
              manifest.tabIcon = (await fetch(shown.href)).ok;
              done(manifest);
            });""")
        self.assertEqual(manifest["name"], "Cantorivelle")
        self.assertEqual(manifest["display"], "standalone")
        self.assertEqual(manifest["start_url"], "./")
        self.assertTrue(manifest["tabIcon"])
        self.assertIn("256x256", [icon["sizes"] for icon in manifest["icons"]])
        for icon in manifest["icons"]:
            self.assertEqual(icon["decoded"], icon["sizes"], icon["src"])

    def test_served_without_a_secure_context_the_page_sounds_without_a_worklet(self):
        native = native_run(b" s", os.path.join(self.work, "insecure"))
        server = serve(PAGE)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        port = server.server_address[1]
        browser = Browser(f"http://{INSECURE_HOST}:{port}/",
                          flags=[f"--host-resolver-rules=MAP {INSECURE_HOST} 127.0.0.1"])
        self.addCleanup(browser.close)
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
        self.assertEqual(browser.state("[window.isSecureContext, 'serviceWorker' in navigator]"), [False, False])
        browser.end_start_up_waits()
        browser.press(" ", "s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        self.assertEqual(browser.state("window.cantorivelle.audioOutput"), "ScriptProcessorNode")
        self.assertEqual(browser.state("[window.cantorivelle.soundingSamples, window.cantorivelle.soundingLevel]"),
                         sounding(native["wav"]))
        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")

    def test_blocked_sound_is_announced_and_starts_at_the_first_key(self):
        browser = self.open(autoplay=False)
        browser.wait_for("document.getElementById('notice').hidden === false", what="the notice")
        self.assertEqual(browser.state("window.cantorivelleAudio.state"), "suspended")
        self.assertEqual(browser.driver.find_element(By.ID, "notice").text,
                         "The browser keeps the sound off until you type a key or click.")
        browser.press("n")  # a browser lets a gesture start the sound; Shift alone is none
        browser.wait_for("document.getElementById('notice').hidden", what="the notice gone")
        self.assertEqual(browser.warnings(), [])  # the page never asked for sound before the gesture

        on_phone = self.open(autoplay=False, setup=phone)
        on_phone.wait_for("document.getElementById('notice').hidden === false", what="the notice on a phone")
        self.assertEqual(on_phone.driver.find_element(By.ID, "notice").text,
                         "The browser keeps the sound off until you tap.")

    def native_files(self, keys, name):
        return native_run(keys, os.path.join(self.work, name))

    def write_fixture(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def test_touch_keys_type_a_melody_on_a_phone_and_everything_fits(self):
        typed = self.native_files(b"22b ", "touch-typed")
        played = self.native_files(b"22b s", "touch-played")
        browser = self.open(setup=phone)
        keys = browser.driver.find_elements(By.CSS_SELECTOR, "button[data-key]")
        self.assertEqual(sorted(key.get_attribute("data-key") for key in keys),
                         sorted(["8", "2", "b", "n", "c", " ", "s", "q", "Shift"]))
        self.assertTrue(all(key.is_displayed() for key in keys))
        self.assertFalse(browser.driver.find_element(By.ID, "keys-toggle").is_displayed())
        # The canvas and every key inside the viewport; the canvas as wide as the phone.
        boxes = browser.state("""[...document.querySelectorAll('#view, button[data-key]')].map(e => {
            const r = e.getBoundingClientRect(); return [e.id || e.dataset.key, r.left, r.top, r.right, r.bottom]; })""")
        size = browser.state("[innerWidth, innerHeight, document.documentElement.scrollWidth]")
        self.assertEqual(size[:2], [390, 844])
        self.assertLessEqual(size[2], 390)
        for name, left, top, right, bottom in boxes:
            self.assertTrue(left >= 0 and top >= 0 and right <= 390 and bottom <= 844, (name, left, top, right, bottom))
        self.assertGreaterEqual(boxes[0][3] - boxes[0][1], 380)
        check_touch_keys(self, boxes[1:])
        help_text = browser.driver.find_element(By.ID, "touch-help")
        self.assertTrue(help_text.is_displayed())
        self.assertIn("Shift", help_text.text)

        for count in range(1, 4):
            browser.wait_for(f"window.cantorivelle.timedWaits.length >= {count}", what=f"timed wait {count}")
            browser.tap_key("Shift")
        browser.wait_for("document.getElementById('screen').width === 640", what="the graphics screen")
        for key in ["2", "2", "b", " "]:
            browser.tap_key(key)
        browser.wait_for_canvas(typed["png"])
        browser.tap_key("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        self.assertEqual(browser.download(browser.download_links()["melody.mid"]), played["mid"])

    def test_a_phone_on_its_side_gives_the_picture_the_height_and_the_keys_beside_it(self):
        browser = self.open(setup=phone_on_its_side)
        size = browser.state("[innerWidth, innerHeight, document.documentElement.scrollWidth,"
                             " document.documentElement.scrollHeight]")
        self.assertEqual(size, [844, 390, 844, 390])  # nothing to scroll
        boxes = browser.state("""[...document.querySelectorAll('#view, button[data-key]')].map(e => {
            const r = e.getBoundingClientRect(); return [e.id || e.dataset.key, r.left, r.top, r.right, r.bottom]; })""")
        view, keys = boxes[0], boxes[1:]
        self.assertGreaterEqual(view[4] - view[2], 380)  # the height, where portrait gives 292
        for name, left, top, right, bottom in keys:
            self.assertTrue(left >= view[3] and right <= 844 and top >= 0 and bottom <= 390,
                            (name, left, top, right, bottom))
        check_touch_keys(self, keys)
        # The keys work there as they do upright.
        browser.end_start_up_waits()
        browser.tap_key("2")
        browser.tap_key(" ")
        browser.wait_for_canvas(self.native_files(b"2 ", "on-its-side")["png"])

    def test_a_first_visit_is_told_what_this_is_and_keys_wait_behind_a_toggle(self):
        browser = self.open(setup=desktop)
        # A first visit says what this is, in English around the program's French screens.
        self.assertEqual(browser.state("[document.documentElement.lang, document.querySelector('h1').textContent,"
                                       " document.getElementById('view').lang]"), ["en", "Cantorivelle", "fr"])
        self.assertIn("melody", browser.driver.find_element(By.CSS_SELECTOR, "header p").text)
        key = browser.driver.find_element(By.CSS_SELECTOR, 'button[data-key="Shift"]')
        self.assertFalse(key.is_displayed())
        browser.driver.find_element(By.ID, "keys-toggle").click()
        self.assertTrue(key.is_displayed())
        self.assertFalse(browser.driver.find_element(By.ID, "touch-help").is_displayed())  # keys are typed here
        # A large screen gives the canvas its height, less the heading and the bar.
        height = browser.state("document.getElementById('view').getBoundingClientRect().height")
        self.assertGreater(height, 0.7 * 800)

    def test_staff_lines_keep_one_weight_at_any_scale(self):
        empty = self.native_files(b"", "empty-editor")
        for setup in (desktop, phone):
            with self.subTest(setup.__name__):
                browser = self.open(setup=setup)
                browser.end_start_up_waits()
                browser.wait_for_canvas(empty["png"])
                weights = line_weights(browser)
                self.assertGreater(sum(len(lines) for lines in weights.values()), 20)
                for colour, lines in weights.items():
                    self.assertLess(max(lines) - min(lines), 0.1, (colour, lines))

    def test_melodies_are_kept_across_reloads(self):
        fixed = self.native_files(FIXED_BYTES, "kept")
        played_more = self.native_files(FIXED_BYTES + b"n s", "kept-played")
        browser = self.open()
        self.assertTrue(browser.state("document.getElementById('melodies').children.length === 0"))
        shelf = browser.driver.find_element(By.ID, "shelf")
        self.assertFalse(shelf.is_displayed())  # no heading over an empty list
        browser.end_start_up_waits()
        browser.press(*MELODY)  # the last note is still being edited
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the melody kept")
        self.assertTrue(shelf.is_displayed())
        browser.wait_for("document.querySelector('[data-melody] .notes').textContent === '4 notes'",
                         what="the fourth note kept")
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        self.assertEqual(kept_note_counts(browser), ["4 notes"])
        kept = browser.driver.find_element(By.CSS_SELECTOR, "#melodies [data-melody]")
        changed = kept.find_element(By.TAG_NAME, "time").get_attribute("datetime")
        self.assertRegex(changed, r"^\d{4}-\d\d-\d\dT\d\d:\d\d")
        saved_as = "melody-" + changed[:16].replace(":", "-") + ".mid"
        self.assertEqual(browser.download(melody_button(kept, "download"), name=saved_as), fixed["mid"])

        melody_button(kept, "continue").click()  # the box after the last note, the start-up screens passed
        browser.wait_for_canvas(fixed["png"])
        self.assertEqual(browser.state("window.cantorivelle.timedWaits.length"), 3)
        browser.press("n", " ")  # one more note, kept in the same place
        browser.wait_for("document.querySelector('[data-melody] .notes').textContent === '5 notes'",
                         what="the fifth note kept")
        self.assertEqual(kept_note_counts(browser), ["5 notes"])

        # Playing a kept melody plays it at once, with nothing typed.
        melody_button(browser.driver.find_element(By.CSS_SELECTOR, "[data-melody]"), "play").click()
        browser.wait_for("window.cantorivelle.ended", what="the kept melody played")
        self.assertEqual(browser.download(browser.download_links()["melody.wav"]), played_more["wav"])

        # A second melody goes first; a deleted one is gone for good.
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        browser.end_start_up_waits()
        browser.press("2", " ")
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 2", what="a second melody kept")
        self.assertEqual(kept_note_counts(browser), ["1 note", "5 notes"])
        # Delete acts at once, and Undo brings the melody back as it was, for a few seconds.
        undo = browser.driver.find_element(By.ID, "undo-button")
        self.assertFalse(undo.is_displayed())
        melody_button(browser.driver.find_elements(By.CSS_SELECTOR, "[data-melody]")[1], "delete").click()
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the older one deleted")
        self.assertIn("5 notes", browser.driver.find_element(By.ID, "undo-delete").text)
        undo.click()
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 2", what="the melody back")
        self.assertFalse(undo.is_displayed())
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        self.assertEqual(kept_note_counts(browser), ["1 note", "5 notes"])
        melody_button(browser.driver.find_elements(By.CSS_SELECTOR, "[data-melody]")[1], "delete").click()
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the older one deleted")
        browser.wait_for("document.getElementById('undo-delete').hidden", seconds=30, what="the offer to undo gone")
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        self.assertEqual(kept_note_counts(browser), ["1 note"])

    def test_without_storage_one_notice_and_the_page_still_works(self):
        def no_storage(driver):  # as a private window with its storage refused
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
                Object.defineProperty(window, 'localStorage', {get() { throw new DOMException('refused', 'SecurityError'); }});
            """})
        browser = self.open(setup=no_storage)
        browser.wait_for("document.getElementById('storage-notice').hidden === false", what="the notice")
        browser.end_start_up_waits()
        browser.press("2", " ", "8", " ", "s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        self.assertEqual(browser.state("document.getElementById('error').hidden"), True)
        self.assertEqual(browser.state("document.querySelectorAll('#storage-notice, [data-melody]').length"), 1)
        self.assertIn("melody.mid", browser.download_links())

    def test_a_kept_entry_that_reads_as_no_melody_is_left_out_with_one_notice(self):
        fixed = self.native_files(FIXED_BYTES, "unreadable-kept")
        kept = json.dumps({"id": "good", "changed": 1767225600000, "notes": 4, "link": "m1:x",
                           "midi": base64.b64encode(fixed["mid"]).decode()})
        cases = [
            ("a null in the earlier page's array", "cantorivelle.melodies.1", "[null]"),
            ("a date that is no number", "cantorivelle.melodies.1", '[{"changed":"garbage"}]'),
            ("numbers", "cantorivelle.melodies.1", "[1,2,3]"),
            ("no JSON at all", "cantorivelle.melodies.1", "garbage"),
            ("an entry of its own that is no JSON", "cantorivelle.melody.bad", "{"),
            ("an entry of its own under another id", "cantorivelle.melody.other", kept),
        ]
        melody = self.write_fixture("tune.mid", fixed["mid"])
        browser = self.open()
        for what, key, value in cases:
            with self.subTest(what):
                browser.driver.execute_script("localStorage.clear(); localStorage.setItem(arguments[0], arguments[1]);"
                                              "localStorage.setItem('cantorivelle.melody.good', arguments[2]);",
                                              key, value, kept)
                browser.driver.refresh()
                browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
                self.assertIn("could not be read", browser.driver.find_element(By.ID, "shelf-notice").text)
                self.assertEqual(kept_note_counts(browser), ["4 notes"])
                self.assertTrue(browser.state("document.getElementById('error').hidden"))
                # Nothing is lost: what could not be read is left as it was.
                self.assertEqual(browser.driver.execute_script("return localStorage.getItem(arguments[0])", key), value)
                # The rest of the page was set up: a file opens, and a note fixed is kept.
                browser.driver.find_element(By.ID, "open-file").send_keys(melody)
                browser.wait_for("window.cantorivelle.timedWaits.length === 1", what="the opened melody's title screen")
                browser.end_start_up_waits()
                browser.press("n", " ")
                browser.wait_for("document.querySelectorAll('[data-melody]').length === 2", what="the new melody kept")
                self.assertEqual(kept_note_counts(browser), ["5 notes", "4 notes"])
                self.assertEqual(browser.warnings(), [])

    def test_melodies_kept_by_the_earlier_page_each_get_their_own_entry(self):
        melodies = []
        for number, keys in enumerate([b"2 ", b"2 8 ", b"n 2 8 "]):
            midi = self.native_files(keys, f"earlier-{number}")["mid"]
            melodies.append({"id": f"earlier{number}", "changed": 1767225600000 + number, "notes": number + 1,
                             "link": "m1:x", "midi": base64.b64encode(midi).decode()})
        browser = self.open()
        browser.driver.execute_script("localStorage.clear(); localStorage.setItem('cantorivelle.melodies.1', arguments[0])",
                                      json.dumps(melodies))
        browser.driver.refresh()
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        self.assertEqual(kept_note_counts(browser), ["3 notes", "2 notes", "1 note"])
        self.assertEqual(stored_melodies(browser), {melody["id"]: melody for melody in melodies})
        self.assertTrue(browser.state("document.getElementById('shelf-notice').hidden"))
        # Each fixed note writes its own entry alone.
        browser.end_start_up_waits()
        browser.press("8", " ")
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 4", what="a new melody kept")
        stored = stored_melodies(browser)
        self.assertEqual(len(stored), 4)
        self.assertEqual({key: stored[key] for key in stored if key.startswith("earlier")},
                         {melody["id"]: melody for melody in melodies})

    def test_two_tabs_continuing_one_melody_each_keep_their_own(self):
        def midi_of(keys):
            return self.native_files(keys, "tabs-" + keys.decode().replace(" ", "_"))["mid"]

        first = self.open()
        first.end_start_up_waits()
        first.press("2", " ", "8", " ")
        first.wait_for("document.querySelector('[data-melody] .notes')?.textContent === '2 notes'", what="it kept")
        first.driver.refresh()
        first.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
        tab_a = first.driver.current_window_handle
        first.driver.switch_to.new_window("tab")
        first.driver.get(self.url)
        tab_b = first.driver.current_window_handle
        first.wait_for("window.cantorivelle.framesPresented > 0", what="the second tab's page")

        def go(tab, *keys):
            first.driver.switch_to.window(tab)
            if keys:
                first.press(*keys)

        def continue_the_first_kept(tab):
            go(tab)
            melody_button(first.driver.find_element(By.CSS_SELECTOR, "[data-melody]"), "continue").click()
            first.wait_for("document.getElementById('screen').width === 640", what="the editor")

        continue_the_first_kept(tab_a)
        continue_the_first_kept(tab_b)
        go(tab_a, "c", " ")  # written into the entry both continue
        first.wait_for("document.querySelector('[data-melody] .notes').textContent === '3 notes'", what="A's note")
        go(tab_b)
        # The second tab has heard of it, and keeps its own writing apart.
        first.wait_for("document.querySelector('[data-melody] .notes').textContent === '3 notes'",
                       what="A's note, in the second tab")
        go(tab_b, "b", " ")
        first.wait_for("document.querySelectorAll('[data-melody]').length === 2", what="B's melody beside A's")
        self.assertEqual(sorted(kept_midis(first)), sorted([midi_of(b"2 8 c "), midi_of(b"2 8 b ")]))

        # A tab that wrote first hears that another writes its entry, and keeps its own in a new one.
        go(tab_a)
        first.wait_for("document.querySelectorAll('[data-melody]').length === 2", what="B's melody in the first tab")
        continue_the_first_kept(tab_a)  # B's, the newest
        go(tab_a, "c", " ")
        go(tab_b)
        first.wait_for("document.querySelectorAll('[data-melody]').length === 3", what="B's melody kept apart")
        self.assertEqual(sorted(kept_midis(first)),
                         sorted([midi_of(b"2 8 c "), midi_of(b"2 8 b "), midi_of(b"2 8 b c ")]))
        go(tab_b, "n", " ")  # B goes on in its own entry
        go(tab_a, "n", " ")
        expected = sorted([midi_of(b"2 8 c "), midi_of(b"2 8 b n "), midi_of(b"2 8 b c n ")])
        deadline = time.monotonic() + 20
        while sorted(kept_midis(first)) != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(sorted(kept_midis(first)), expected)
        self.assertEqual(first.warnings(), [])

    def test_a_melody_plays_again_and_is_written_on(self):
        played = self.native_files(FIXED_BYTES + b"s", "again-played")
        fixed = self.native_files(FIXED_BYTES, "again-fixed")
        browser = self.open()
        browser.end_start_up_waits()
        browser.press(*MELODY)
        browser.press("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        browser.driver.find_element(By.ID, "play-again").click()
        browser.wait_for("!window.cantorivelle.ended", what="a new run")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run played again")
        # The start-up screens were shown, each passed at once; the melody played as before.
        self.assertEqual(browser.state("window.cantorivelle.timedWaits.length"), 3)
        links = browser.download_links()
        self.assertEqual(browser.download(links["melody.wav"]), played["wav"])
        self.assertEqual(browser.download(links["melody.mid"]), played["mid"])

        browser.driver.find_element(By.ID, "continue-writing").click()
        browser.wait_for_canvas(fixed["png"])
        self.assertFalse(browser.state("window.cantorivelle.ended"))

    def test_a_melody_file_opens_and_a_refused_one_changes_nothing(self):
        fixed = self.native_files(FIXED_BYTES, "opened")
        good = self.write_fixture("tune.mid", fixed["mid"])
        bad = self.write_fixture("broken.mid", fixed["mid"][:30])
        browser = self.open()
        browser.end_start_up_waits()
        browser.press("2", " ")

        browser.driver.find_element(By.ID, "open-file").send_keys(bad)
        browser.wait_for("document.getElementById('error').hidden === false", what="the refusal")
        self.assertEqual(browser.driver.find_element(By.ID, "error").text, "broken.mid: " + native_refusal(bad))
        self.assertEqual(browser.state("window.cantorivelle.timedWaits.length"), 3)  # the run goes on

        # A melody with a large chunk after it: refused as --open refuses it, before any of it is read.
        large = self.write_fixture("large.mid", fixed["mid"] + bytes(2 << 20))
        browser.state("""window.readBytes = [];
            const read = Blob.prototype.arrayBuffer;
            Blob.prototype.arrayBuffer = function() { window.readBytes.push(this.size); return read.call(this); };""")
        browser.driver.find_element(By.ID, "open-file").send_keys(large)
        browser.wait_for("document.getElementById('error').textContent.startsWith('large.mid')", what="the refusal")
        self.assertEqual(browser.driver.find_element(By.ID, "error").text, "large.mid: " + native_refusal(large))
        self.assertEqual(browser.state("window.readBytes"), [])
        self.assertEqual(browser.state("window.cantorivelle.timedWaits.length"), 3)
        browser.press("8", " ")  # writing on: the refusal is old news
        browser.wait_for("document.getElementById('error').hidden", what="the refusal gone")
        browser.press("q")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run the refusal left")

        browser.driver.find_element(By.ID, "open-file").send_keys(good)
        browser.wait_for("window.cantorivelle.timedWaits.length === 1", what="the new run's title screen")
        self.assertTrue(browser.state("document.getElementById('error').hidden"))
        browser.end_start_up_waits()
        browser.wait_for_canvas(fixed["png"])

        # A file dropped on the page does the same, even in the midst of a run.
        browser.driver.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const drop = new DataTransfer();
            drop.items.add(new File([bytes], 'dropped.mid', {type: 'audio/midi'}));
            document.getElementById('view').dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true}));
        """, base64.b64encode(fixed["mid"]).decode())
        browser.wait_for("window.cantorivelle.timedWaits.length === 1", what="the dropped melody's title screen")
        browser.end_start_up_waits()
        browser.wait_for_canvas(fixed["png"])

    def test_a_shared_link_is_copied_and_types_the_melody_in_a_fresh_browser(self):
        fixed = self.native_files(FIXED_BYTES, "shared")
        empty = self.native_files(b"", "shared-empty")
        writer = self.open(setup=lambda driver: driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"], "origin": self.url.rstrip("/")}))
        self.assertFalse(writer.driver.find_element(By.ID, "share-link").is_displayed())
        writer.end_start_up_waits()
        writer.press(*MELODY)
        writer.wait_for("document.getElementById('share-link').href.includes('#m1:')", what="the link")
        share = writer.driver.find_element(By.ID, "share-link")
        link = share.get_attribute("href")
        self.assertLess(len(urllib.parse.urlsplit(link).fragment), 20)
        # A click copies the link; this tab's address stays as it was, the run goes on.
        share.click()
        writer.wait_for("document.getElementById('share-status').hidden === false", what="the link copied")
        self.assertEqual(writer.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('refused: ' + e))"), link)
        self.assertEqual(writer.state("location.href"), self.url)
        self.assertFalse(writer.state("window.cantorivelle.ended"))

        reader = self.open(url=link)  # its own profile: nothing kept there
        reader.end_start_up_waits()
        reader.wait_for_canvas(fixed["png"])
        self.assertTrue(reader.state("document.getElementById('error').hidden"))
        # Typed in, the melody leaves the address: a reload starts afresh, not from this version.
        self.assertEqual(reader.state("location.href"), self.url)

        # A link opened in a tab that shows the page: a new run types its melody in.
        writer.driver.execute_script("window.sameDocument = true")
        writer.driver.get(link)
        writer.wait_for("window.cantorivelle.timedWaits.length === 1", what="the link's run")
        writer.wait_for(f"location.href === {json.dumps(self.url)}", what="the address without the melody")
        writer.end_start_up_waits()
        writer.wait_for_canvas(fixed["png"])
        self.assertTrue(writer.state("window.sameDocument"))  # no reload: the page took the link itself

        for fragment, said in [("m1:K%E0", "letter 2 after \"m1:\", '%', is no note"),
                               ("m1:K%C3%A9", "letter 2 after \"m1:\", 'é', is no note"),
                               ("m1:KZ", "letter 2 after \"m1:\", 'Z', is no note")]:
            with self.subTest(fragment):
                broken = self.open(url=self.url + "#" + fragment)
                broken.wait_for("document.getElementById('error').hidden === false", what="the message")
                self.assertIn(said, broken.driver.find_element(By.ID, "error").text)
        broken.end_start_up_waits()
        broken.wait_for_canvas(empty["png"])

    def test_on_a_phone_the_link_goes_to_the_phones_own_sharing(self):
        def phone_that_shares(driver):
            phone(driver)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
                window.shared = [];
                navigator.share = (data) => { window.shared.push(data.url); return Promise.resolve(); };"""})
        browser = self.open(setup=phone_that_shares)
        browser.end_start_up_waits()
        browser.tap_key("2")
        browser.tap_key(" ")
        browser.wait_for("document.getElementById('share-link').hidden === false", what="the link")
        share = browser.driver.find_element(By.ID, "share-link")
        browser.tap(share)
        browser.wait_for("window.shared.length === 1", what="the link shared")
        self.assertRegex(browser.state("window.shared[0]"), "^" + re.escape(self.url) + "#m1:[A-W]$")
        self.assertEqual(browser.state("window.shared[0]"), share.get_attribute("href"))
        self.assertEqual(browser.state("location.href"), self.url)

    def test_the_end_of_a_run_keeps_its_screen_and_says_what_comes_next(self):
        quit_files = self.native_files(FIXED_BYTES + b"q", "quit")
        played = self.native_files(FIXED_BYTES + b"s", "quit-played")
        for setup in (desktop, phone):
            with self.subTest(setup.__name__):
                browser = self.open(setup=setup)
                panel = browser.driver.find_element(By.ID, "run-end")
                self.assertFalse(panel.is_displayed())
                browser.end_start_up_waits()
                browser.press(*MELODY[:-2], "q")
                browser.wait_for("window.cantorivelle.ended", what="the end of the run")
                browser.wait_for_canvas(quit_files["png"])  # the editor as q left it, not a blank screen
                self.assertTrue(panel.is_displayed())
                self.assertIn("The melody has ended.", panel.text)
                for button in ("play-again", "continue-writing", "restart"):
                    self.assertTrue(browser.driver.find_element(By.ID, button).is_displayed(), button)
                # Nothing sounded after q: no silent WAV.
                self.assertEqual(set(browser.download_links()), {"melody.mid", "melody.musicxml", "melody.png"})
                # The keys that do nothing now are gone; the keyboard takes the first choice.
                self.assertEqual(browser.state("[...document.querySelectorAll('button[data-key]')]"
                                               ".filter(key => key.getClientRects().length > 0).length"), 0)
                self.assertEqual(browser.state("document.activeElement.id"), "play-again")
                browser.press(Keys.ENTER)
                browser.wait_for("!window.cantorivelle.ended", what="the melody played again")
                self.assertFalse(panel.is_displayed())
                browser.wait_for("window.cantorivelle.ended", what="the end of the melody played")
                self.assertEqual(browser.download(browser.download_links()["melody.wav"]), played["wav"])
                browser.wait_for_canvas(played["png"])


class CapsLockTest(unittest.TestCase):
    """Caps Lock as the X server holds it, in a Chromium window under Xvfb: xdotool types there."""

    def setUp(self):
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(f"{tool} is not installed")
        self.server = serve(PAGE)
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(self.xvfb.wait)
        self.addCleanup(self.xvfb.terminate)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()  # written once the server takes clients

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": self.display}, check=True)

    def test_the_page_says_when_caps_lock_is_on_and_s_stays_lower_case(self):
        browser = Browser(f"http://127.0.0.1:{self.server.server_address[1]}/", display=self.display)
        self.addCleanup(browser.close)
        browser.wait_for("window.cantorivelle.framesPresented > 0", what="the title screen")
        browser.end_start_up_waits()
        notice = browser.driver.find_element(By.ID, "caps-lock")
        box = browser.state("(r => [r.x + r.width / 2, r.y + r.height / 2])"
                            "(document.getElementById('view').getBoundingClientRect())")
        inner = browser.state("[window.screenX + window.outerWidth - window.innerWidth,"
                              " window.screenY + window.outerHeight - window.innerHeight]")
        self.xdotool("mousemove", str(int(inner[0] + box[0])), str(int(inner[1] + box[1])), "click", "1")
        self.assertFalse(notice.is_displayed())
        self.xdotool("key", "Caps_Lock")
        browser.wait_for("document.getElementById('caps-lock').hidden === false", what="the Caps Lock notice")
        self.assertIn("s and q act only in lower case", notice.text)
        self.xdotool("key", "space", "s")  # a note fixed, then S: no play
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the note fixed")
        self.assertFalse(browser.state("window.cantorivelle.ended"))
        self.assertTrue(notice.is_displayed())
        self.xdotool("key", "Caps_Lock")
        browser.wait_for("document.getElementById('caps-lock').hidden", what="the notice gone")
        self.xdotool("key", "s")
        browser.wait_for("window.cantorivelle.ended", what="the melody played")


def check_touch_keys(test, boxes):
    """Every on-screen key a finger wide and high at least, Fix the widest."""
    widths = {name: right - left for name, left, top, right, bottom in boxes}
    for name, left, top, right, bottom in boxes:
        test.assertTrue(right - left >= 48 and bottom - top >= 48, (name, right - left, bottom - top))
    test.assertEqual(max(widths, key=widths.get), " ")
    test.assertGreater(widths[" "], max(width for name, width in widths.items() if name != " "))


def kept_note_counts(browser):
    """The kept melodies' numbers of notes, as the list shows them, first to last."""
    return browser.state("[...document.querySelectorAll('#melodies [data-melody] .notes')].map(e => e.textContent)")


def stored_melodies(browser):
    """Every melody kept in the browser's storage, each in its own entry, by id."""
    return browser.state("""Object.fromEntries(Object.keys(localStorage)
        .filter(key => key.startsWith('cantorivelle.melody.'))
        .map(key => [key.slice('cantorivelle.melody.'.length), JSON.parse(localStorage.getItem(key))]))""")


def kept_midis(browser):
    return [base64.b64decode(melody["midi"]) for melody in stored_melodies(browser).values()]


def melody_button(item, action):
    return item.find_element(By.CSS_SELECTOR, f"button[data-action={action}]")


def line_weights(browser):
    """The weight on the screen, in device pixels, of each horizontal line the
    picture's middle column crosses, by colour: each line's summed coverage
    across the rows the screenshot spreads it over."""
    source = browser.source_picture()
    shot = browser.screenshot()
    ratio = browser.state("window.devicePixelRatio")
    box = browser.state("(r => [r.x, r.y, r.width, r.height])(document.getElementById('view').getBoundingClientRect())")
    left, top, width, height = (value * ratio for value in box)
    scale_x, scale_y = width / source.width, height / source.height
    black = (0, 0, 0)

    def column(x):
        return [source.getpixel((x, y)) for y in range(source.height)]

    # A column that crosses horizontal lines only: the same as its neighbours.
    x = next(x for x in range(source.width // 2, source.width - 4)
             if all(column(x + d) == column(x) for d in range(-4, 5)))
    pixels = column(x)
    shot_x = int(left + (x + 0.5) * scale_x)
    weights = {}
    for y, colour in enumerate(pixels):
        if colour == black or pixels[y - 1] != black or pixels[y + 1] != black:
            continue  # one-pixel lines only
        peak = max(colour)
        first, last = int(top + (y - 1) * scale_y), int(top + (y + 2) * scale_y) + 1
        coverage = sum(max(shot.getpixel((shot_x, row))) / peak for row in range(first, last))
        weights.setdefault(colour, []).append(round(coverage, 3))
    return weights


def describe_lines(keys):
    """What the native program headless says of `keys` with --describe, line by line."""
    result = subprocess.run([NATIVE, "--headless", "--describe"], input=keys, check=True, capture_output=True)
    return result.stdout.decode().splitlines()


def axe_script():
    """axe-core's script, installed from the npm registry into the build's tool folder once."""
    folder = os.path.join(os.path.dirname(NATIVE), "web-tools")
    path = os.path.join(folder, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(path):
        if shutil.which("npm") is None:
            raise unittest.SkipTest("npm is missing: axe-core cannot be installed")
        installed = subprocess.run(["npm", "install", "--prefix", folder, "--no-save", "--no-audit", "--no-fund",
                                    "--loglevel=error", "axe-core@4"], capture_output=True, text=True)
        if installed.returncode != 0 or not os.path.exists(path):
            raise unittest.SkipTest("axe-core could not be installed from the npm registry: " + installed.stderr[-300:])
    with open(path, encoding="utf-8") as file:
        return file.read()


def axe_violations(browser):
    """axe-core's violations on the page as it stands: [rule, help, [element]]."""
    if not browser.state("typeof window.axe === 'object'"):
        browser.driver.execute_script("""
            const script = document.createElement('script');
            script.textContent = arguments[0];
            document.head.appendChild(script);""", axe_script())
    browser.driver.set_script_timeout(60)
    return browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, {resultTypes: ['violations']})
          .then(result => done(result.violations.map(v => [v.id, v.help, v.nodes.map(n => n.target.join(' '))])),
                error => done([['axe failed', String(error), []]]));""")


# A stand-in for Web MIDI, in the page before its scripts: navigator.requestMIDIAccess
# gives an access with one input plugged in; window.midiStandIn plugs more and plays them.
MIDI_STAND_IN = """
(() => {
  const access = {inputs: new Map(), outputs: new Map(), sysexEnabled: false, onstatechange: null};
  const plug = (id, name) => {
    const input = {id, name, type: 'input', manufacturer: 'test', state: 'connected', connection: 'closed',
                   onmidimessage: null};
    access.inputs.set(id, input);
    if (access.onstatechange) access.onstatechange({port: input});
    return input;
  };
  plug('first', 'Stand-in keyboard');
  window.midiStandIn = {
    asked: 0,
    plug,
    // A message from an input, as the browser gives it: false when the page listens to none there.
    send(id, bytes) {
      const input = access.inputs.get(id);
      if (typeof input.onmidimessage !== 'function') return false;
      input.onmidimessage({data: new Uint8Array(bytes), target: input});
      return true;
    },
  };
  navigator.requestMIDIAccess = () => {
    window.midiStandIn.asked += 1;
    return Promise.resolve(access);
  };
})();
"""


def with_script(source, also=None):
    """A Browser setup that runs `source` in the page before its own scripts (then `also`)."""
    def setup(driver):
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        if also:
            also(driver)
    return setup


class AccessTest(ServedPageTest):
    """The page for a screen reader, the keyboard alone, a MIDI keyboard; undo and redo."""
    work_prefix = "cantorivelle-web-access-"

    def native_png(self, keys, name):
        return native_run(keys, os.path.join(self.work, name))["png"]

    def said(self, browser):
        return browser.state("window.cantorivelle.said.map(line => line.text)")

    def wait_said(self, browser, line, what=None):
        """Waits until the page has said `line` last."""
        browser.wait_for(f"window.cantorivelle.said.at(-1)?.text === {json.dumps(line)}", what=what or repr(line))

    def test_axe_finds_nothing_on_the_title_editor_end_and_list_at_both_sizes(self):
        for setup in (desktop, phone):
            with self.subTest(setup.__name__):
                browser = self.open(setup=setup)
                self.assertEqual(axe_violations(browser), [], "the title screen")
                browser.end_start_up_waits()
                browser.press("2", " ")
                browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the melody kept")
                self.assertEqual(axe_violations(browser), [], "the editor")
                browser.press("s")
                browser.wait_for("window.cantorivelle.ended", what="the end of the run")
                self.assertEqual(axe_violations(browser), [], "the end")
                browser.driver.refresh()
                browser.wait_for("window.cantorivelle.framesPresented > 0", what="the page again")
                self.assertEqual(browser.state("document.getElementById('melodies').hidden"), False)
                self.assertEqual(axe_violations(browser), [], "the list of kept melodies")

    def test_tab_walks_every_control_in_order_with_a_ring_and_leaves_the_picture(self):
        browser = self.open(setup=desktop)
        browser.end_start_up_waits()
        browser.press("2", " ")
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 1", what="the melody kept")
        # What Tab should reach: each control in sight, in the page's order, the picture first.
        controls = browser.state("""[...document.querySelectorAll('#view, button, a[href], input')]
            .filter(e => e.getClientRects().length > 0 && !e.disabled)
            .map(e => e.id || e.dataset.action || e.textContent)""")
        self.assertEqual(controls[:6], ["view", "now-toggle", "undo", "redo", "midi-keyboard", "open-file"])
        browser.state("document.getElementById('view').focus()")
        reached = []
        for _ in controls:
            reached.append(browser.state("""(e => [e.id || e.dataset.action || e.textContent,
                getComputedStyle(e).outlineStyle, parseFloat(getComputedStyle(e).outlineWidth)])(document.activeElement)"""))
            browser.press(Keys.TAB)
        self.assertEqual([name for name, _, _ in reached], controls)
        for name, style, width in reached:
            self.assertTrue(style != "none" and width >= 2, (name, style, width))
        # Shift+Tab comes back to the picture, which then keeps the keys.
        browser.state("document.getElementById('now-toggle').focus()")
        ActionChains(browser.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(browser.state("document.activeElement.id"), "view")
        said = len(self.said(browser))
        browser.press("8")
        browser.wait_for(f"window.cantorivelle.said.length > {said}", what="the box moved")

        # On a button, Space and Enter work the button and write nothing.
        toggle = browser.driver.find_element(By.ID, "now-toggle")
        browser.state("document.getElementById('now-toggle').focus()")
        said = self.said(browser)
        browser.press(" ")
        browser.wait_for("document.getElementById('now-toggle').getAttribute('aria-pressed') === 'true'",
                         what="the line hidden by Space")
        # Out of sight, still in the accessibility tree and still a live region.
        seen = "(e => [getComputedStyle(e).display, e.getBoundingClientRect().width > 1])(document.getElementById('now'))"
        self.assertEqual(browser.state(seen), ["block", False])
        browser.press(Keys.ENTER)
        browser.wait_for("document.getElementById('now-toggle').getAttribute('aria-pressed') === 'false'",
                         what="the line shown by Enter")
        self.assertEqual(browser.state(seen), ["block", True])
        self.assertEqual(toggle, browser.driver.switch_to.active_element)
        self.assertEqual(self.said(browser), said)  # no note was fixed

    def test_the_live_region_says_what_the_native_describe_says_and_names_each_note_heard(self):
        keys = b"22 b8 c 8 "
        native = describe_lines(keys + b"s")
        browser = self.open()
        now = browser.driver.find_element(By.ID, "now")
        self.assertEqual([now.get_attribute(name) for name in ("role", "aria-live", "lang")],
                         ["status", "polite", "fr"])
        browser.end_start_up_waits()
        for key in keys.decode():
            browser.press(key)
        # Up to the last key, the lines the native program tells (all but its "fin"); #now shows
        # those the last key told.
        typed = describe_lines(keys)[:-1]
        self.wait_said(browser, typed[-1], what="the last key told")
        self.assertEqual(self.said(browser), typed)
        # The line shows the group of lines told last: how many keys' lines came together
        # depends on how the page's waits fell, but they are the last ones told, in order.
        shown = now.text.splitlines()
        self.assertGreaterEqual(len(shown), 1)
        self.assertEqual(shown, typed[-len(shown):])
        browser.press("s")
        browser.wait_for("window.cantorivelle.ended", what="the end of the run")
        self.assertEqual(self.said(browser), native)
        # Each note is named as the output reaches it, not when the program queues it.
        heard = browser.state("""window.cantorivelle.said.filter(line => /^note \\d+ sur/.test(line.text))
                                 .map(line => line.samplesPlayed)""")
        self.assertEqual(len(heard), 4)
        self.assertTrue(all(later > earlier for earlier, later in zip(heard, heard[1:])), heard)


    def test_a_midi_keyboard_stand_in_writes_notes_from_every_input(self):
        # The keys that reach do 3 (middle C) and sol 3 from the first box, as the native
        # program names each box it moves to.
        downs = describe_lines(b"2" * 14)
        boxes = [line.split(",")[0] for line in downs[downs.index("éditeur") + 1:-1]]
        to_c4, to_g4 = boxes.index("do 3"), boxes.index("sol 3")
        typed = b"2" * to_c4 + b" " + b"8" * (to_c4 - to_g4) + b" "
        browser = self.open(setup=with_script(MIDI_STAND_IN))
        button = browser.driver.find_element(By.ID, "midi-keyboard")
        self.assertEqual(browser.state("window.midiStandIn.asked"), 0)  # not before the button is pressed
        button.click()
        browser.wait_for("document.getElementById('midi-keyboard').textContent.includes('Stand-in keyboard')",
                         what="the first input listened to")
        browser.state("window.midiStandIn.plug('second', 'Plugged in later')")
        browser.wait_for("document.getElementById('midi-keyboard').textContent.includes('Plugged in later')",
                         what="the input plugged in later listened to")
        browser.end_start_up_waits()

        send = "return window.midiStandIn.send(arguments[0], arguments[1])"
        self.assertTrue(browser.driver.execute_script(send, "first", [0x90, 60, 100]))  # C4
        browser.wait_for("window.cantorivelle.said.some(line => line.text === 'note fixée')", what="C4 fixed")
        # A note-on of velocity 0 is a note-off; a black key writes nothing and says why.
        self.assertTrue(browser.driver.execute_script(send, "second", [0x90, 64, 0]))
        self.assertTrue(browser.driver.execute_script(send, "second", [0x91, 61, 90]))  # C#4, on channel 2
        browser.wait_for("document.getElementById('error').hidden === false", what="the black key's message")
        self.assertIn("black key", browser.driver.find_element(By.ID, "error").text)
        self.wait_said(browser, "do dièse 3, touche noire : la note reste")
        self.assertTrue(browser.driver.execute_script(send, "second", [0x90, 67, 64]))  # G4, from the later input
        browser.wait_for_canvas(self.native_png(typed, "midi-typed"))
        said = self.said(browser)
        self.assertEqual(said.count("note fixée"), 2)

        # No Web MIDI in this browser: the button says why, and stays where Tab finds it.
        bare = self.open(setup=with_script("delete Navigator.prototype.requestMIDIAccess;"))
        self.assertIn("no Web MIDI", bare.driver.find_element(By.ID, "midi-keyboard").text)
        self.assertEqual(bare.state("document.getElementById('midi-keyboard').getAttribute('aria-disabled')"), "true")

    def test_undo_and_redo_by_buttons_and_keys_and_the_kept_melody_follows(self):
        three = b"2 8 8 "
        two, one = b"2 8 ", b"2 "
        pictures = {name: self.native_png(keys, f"undo-{name}") for name, keys in
                    (("three", three), ("two", two), ("one", one))}
        browser = self.open()
        browser.end_start_up_waits()
        browser.press(*three.decode())
        browser.wait_for("document.querySelector('[data-melody] .notes')?.textContent === '3 notes'",
                         what="three notes kept")
        def ctrl_z():
            ActionChains(browser.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()

        def ctrl_shift_z():
            (ActionChains(browser.driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("z")
             .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform())

        steps = [
            (lambda: browser.driver.find_element(By.ID, "undo").click(), "two", "2 notes", "note retirée, 2 notes écrites"),
            (ctrl_z, "one", "1 note", "note retirée, 1 note écrite"),
            (ctrl_shift_z, "two", "2 notes", "note rétablie, 2 notes écrites"),
            (lambda: browser.driver.find_element(By.ID, "redo").click(), "three", "3 notes",
             "note rétablie, 3 notes écrites"),
        ]
        for act, picture, kept, line in steps:
            with self.subTest(line):
                act()
                browser.wait_for_canvas(pictures[picture])
                browser.wait_for(f"document.querySelector('[data-melody] .notes').textContent === '{kept}'",
                                 what=f"the kept melody with {kept}")
                self.assertIn(line, self.said(browser))
                self.assertEqual(browser.state("document.querySelectorAll('[data-melody]').length"), 1)
        # Nothing more to bring back: said, and nothing changes.
        browser.driver.find_element(By.ID, "redo").click()
        browser.wait_for("document.getElementById('error').hidden === false", what="nothing to redo")
        self.assertIn("redo", browser.driver.find_element(By.ID, "error").text)
        # A note fixed after an undo: what was taken back stays gone.
        browser.driver.find_element(By.ID, "undo").click()
        browser.wait_for_canvas(pictures["two"])
        browser.state("document.getElementById('view').focus()")
        browser.press("8", " ")
        browser.wait_for("document.querySelector('[data-melody] .notes').textContent === '3 notes'",
                         what="a new third note kept")
        browser.state("document.getElementById('error').hidden = true")
        ctrl_shift_z()
        browser.wait_for("document.getElementById('error').hidden === false", what="the redo refused")
        self.assertIn("redo", browser.driver.find_element(By.ID, "error").text)
        # Everything taken back, one press after another: no melody is kept, until a redo brings it back.
        said = len(self.said(browser))
        for _ in range(3):
            ctrl_z()
        browser.wait_for("window.cantorivelle.said.some(line => line.text === 'note retirée, 0 notes écrites')",
                         what="back to no note")
        self.assertEqual([line for line in self.said(browser)[said:] if line.startswith("note retirée")],
                         ["note retirée, 2 notes écrites", "note retirée, 1 note écrite", "note retirée, 0 notes écrites"])
        browser.wait_for("document.querySelectorAll('[data-melody]').length === 0", what="no melody kept")
        ctrl_shift_z()
        browser.wait_for("document.querySelector('[data-melody] .notes')?.textContent === '1 note'",
                         what="the melody kept again")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    NATIVE, PAGE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    use_private_home()  # Chromium keeps crash reports and caches there, beside its profile
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
