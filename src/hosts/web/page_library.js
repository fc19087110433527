// The page's side of the web host: the canvas, the waits that hand the
// thread back to the browser, and the audio. The page itself (page/program.js)
// provides Module.onPresent, Module.openAudio, Module.audioAllowed,
// Module.audioPending, Module.audioQueued, Module.programEnded, Module.pageReady,
// Module.melodyChanged and Module.said.
mergeInto(LibraryManager.library, {
  cantorivelle_present: function(rgba, width, height) {
    var canvas = Module['canvas'];
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    if (Module['onPresent']) Module['onPresent']();
  },

  // Resumes the program at the next event (a key, audio taken) or after timeoutMs.
  cantorivelle_wait_for_event: function(timeoutMs) {
    Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      var finish = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        Module['cantorivelleWakeUp'] = null;
        wakeUp();
      };
      timer = setTimeout(finish, timeoutMs);
      Module['cantorivelleWakeUp'] = finish;
    });
  },

  // Called from the program's event handlers: the program resumes once the
  // handler has returned, before the browser draws its next frame.
  cantorivelle_wake: function() {
    var finish = Module['cantorivelleWakeUp'];
    if (finish) Promise.resolve().then(finish);
  },

  cantorivelle_audio_open: function(rateHz, blockSamples) {
    Module['openAudio'](rateHz, blockSamples);
  },

  // Whether the browser lets the page sound (or else the ring is emptied by the clock).
  cantorivelle_audio_allowed: function() {
    return Module['audioAllowed']() ? 1 : 0;
  },

  // The speaker's ring holds samples to play.
  cantorivelle_audio_pending: function() {
    Module['audioPending']();
  },

  // How many samples the audio holds that it has not played yet.
  cantorivelle_audio_queued: function() {
    return Module['audioQueued']() | 0;
  },

  cantorivelle_timed_wait_began: function(seconds) {
    window['cantorivelle']['timedWaits'].push(seconds);
  },

  // The program has ended and left its files in `folder`; resumes when the
  // user asks for another run.
  cantorivelle_offer_downloads_and_wait: function(folder, status) {
    var path = UTF8ToString(folder);
    Asyncify.handleSleep(function(wakeUp) {
      Module['programEnded'](path, status, function() { setTimeout(wakeUp, 0); });
    });
  },

  // The program is about to begin its first run.
  cantorivelle_page_ready: function() {
    Module['pageReady']();
  },

  // A line of the run told in French: what the screen shows, as --describe tells it.
  cantorivelle_say: function(line) {
    Module['said'](UTF8ToString(line));
  },

  // The melody of the run, as a MIDI file (none before the first note) and a
  // link; `written`: it has notes the run added.
  cantorivelle_melody_changed: function(midi, midiBytes, noteCount, written, link) {
    var bytes = midiBytes > 0 ? HEAPU8.slice(midi, midi + midiBytes) : null;
    Module['melodyChanged'](bytes, noteCount, written !== 0, UTF8ToString(link));
  },
});
