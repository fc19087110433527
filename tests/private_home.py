"""A home of its own for a test and every program it starts (MuseScore,
Chromium and their helpers keep settings, caches and crash reports there),
removed when the test ends, so that a run leaves nothing in the user's home.
Import it after setting sys.dont_write_bytecode, which keeps tests/ free of
__pycache__."""
import atexit
import os
import shutil
import tempfile

_FOLDERS = {"HOME": "", "XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share",
            "XDG_CACHE_HOME": ".cache", "XDG_RUNTIME_DIR": "run"}


def use_private_home():
    home = tempfile.mkdtemp(prefix="cantorivelle-home-")
    atexit.register(shutil.rmtree, home, ignore_errors=True)
    for variable, folder in _FOLDERS.items():
        path = os.path.join(home, folder)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.environ[variable] = path
    return home
