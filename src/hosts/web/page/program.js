// The program, compiled to WebAssembly (cantorivelle.js and its .wasm, built
// by emscripten), and what the page asks of it. The page's side of the web
// host (page_library.js, built into cantorivelle.js) calls back into the
// handlers given here.
import createCantorivelle from './cantorivelle.js';

// Where the page leaves a melody for the next run, as the program reads it.
const kOpenedMidi = '/open/melody.mid';
const kOpenedLink = '/open/link';

// canvas: where the program draws, one pixel a pixel.
// page: { started(rules, sharpScaling), present(), openAudio(rateHz, blockSamples), audioAllowed(),
//         audioPending(), audioQueued(),
//         programEnded(folder, status, startAgain), pageReady(), melodyChanged(midi, noteCount, written, link),
//         said(line), reported(text), failed(error) }
export function startProgram(canvas, page) {
  // Emscripten's module: its settings, and the calls page_library.js makes by these names.
  const module = {
    canvas,
    // Before the program's main: what the page shows of the program's rules, from its own tables.
    onRuntimeInitialized: () => page.started(JSON.parse(module.UTF8ToString(module._cantorivelle_page_rules())),
      sharpScaling),
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      if (text.startsWith('cantorivelle:')) page.reported(text);  // the program's own report
    },
    onPresent: () => page.present(),
    openAudio: (rateHz, blockSamples) => page.openAudio(rateHz, blockSamples),
    audioAllowed: () => page.audioAllowed(),
    audioPending: () => page.audioPending(),
    audioQueued: () => page.audioQueued(),
    programEnded: (folder, status, startAgain) => page.programEnded(folder, status, startAgain),
    pageReady: () => page.pageReady(),
    melodyChanged: (midi, noteCount, written, link) => page.melodyChanged(midi, noteCount, written, link),
    said: (line) => page.said(line),
  };

  // How the picture of sourceWidth x sourceHeight grows into a box of the page, in device pixels, as the
  // window's does: { x, y, width, height } of its 4:3 area, and the whole multiples wholeX, wholeY.
  function sharpScaling(sourceWidth, sourceHeight, boxWidth, boxHeight) {
    const at = module._cantorivelle_sharp_scaling(sourceWidth, sourceHeight, boxWidth, boxHeight) >> 2;
    const [x, y, width, height, wholeX, wholeY] = module.HEAP32.slice(at, at + 6);
    return { x, y, width, height, wholeX, wholeY };
  }

  // A melody left for the next run: null when the program takes it, or else why not.
  function prepare(path, contents, source) {
    module.FS.writeFile(path, contents);
    const refusal = module._cantorivelle_prepare_melody(source);
    return refusal ? module.UTF8ToString(refusal) : null;
  }

  // Until the program has loaded, the page's calls have nothing to act on.
  const loaded = () => typeof module._cantorivelle_edit === 'function';

  createCantorivelle(module).catch((error) => page.failed(error));

  return {
    module,
    // A MIDI file's bytes for the next run.
    prepareMelodyFile: (bytes) => prepare(kOpenedMidi, bytes, 0),
    // A link's text for the next run.
    prepareMelodyLink: (text) => prepare(kOpenedLink, text, 1),
    // Why a melody file of `bytes` is refused before it is read, as --open refuses it, or null.
    melodyFileRefusal(bytes) {
      const refusal = module._cantorivelle_melody_file_refusal(bytes);
      return refusal ? module.UTF8ToString(refusal) : null;
    },
    // Leaves the run in progress (if any) for the one prepared.
    startPrepared(play, passTimedWaits) {
      module._cantorivelle_start_prepared(play ? 1 : 0, passTimedWaits ? 1 : 0);
    },
    // Up to `count` samples taken from the speaker's ring.
    takeSamples(count) {
      const taken = module._cantorivelle_fill_audio(count);
      const from = module._cantorivelle_audio_block() >> 2;
      return module.HEAPF32.slice(from, from + taken);
    },
    // The last fixed note taken back (redo false) or brought back (redo true), in the editor.
    edit(redo) {
      if (loaded()) module._cantorivelle_edit(redo ? 1 : 0);
    },
    // One message from a MIDI keyboard (messages longer than three bytes are none of the editor's).
    midiMessage(bytes) {
      if (!loaded() || bytes.length === 0 || bytes.length > 3) return;
      module._cantorivelle_midi_message(bytes[0], bytes[1] ?? 0, bytes[2] ?? 0, bytes.length);
    },
    // The output has played `count` more samples of the program's sound.
    samplesPlayed(count) {
      module._cantorivelle_samples_played(count);
    },
    // A file the run left, or null.
    readFile: (path) => (module.FS.analyzePath(path).exists ? module.FS.readFile(path) : null),
  };
}
