// The page: the program's screen, keys and sound, and what the page adds
// around it (opening a file, the kept melodies, the share link, the
// downloads at the end of a run). Each concern is its own module; this one
// puts them together.
import { watchCapsLock } from './caps_lock.js';
import { clearError, showError } from './messages.js';
import { melodyShelf } from './melody_shelf.js';
import { setUpOpenFile } from './open_file.js';
import { setUpMidiKeyboard } from './midi_keyboard.js';
import { nowLine } from './now_line.js';
import { pageAudio } from './page_audio.js';
import { workOffline } from './page_offline.js';
import { routeKeys } from './page_keys.js';
import { pageWatch, watchNewRun } from './page_watch.js';
import { startProgram } from './program.js';
import { runEnd } from './run_end.js';
import { shareLink } from './share_link.js';
import { sharpView } from './sharp_view.js';
import { addTouchKeys, setUpTouchKeys } from './touch_keys.js';
import { undoDelete } from './undo_delete.js';

const watch = pageWatch();
const screen = document.getElementById('screen');
const view = document.getElementById('view');
const notice = document.getElementById('notice');
const link = shareLink(document.getElementById('share-status'));
const now = nowLine(document.getElementById('now'), document.getElementById('now-toggle'));
let picture = null;
let audio = null;
let shelf = null;           // the kept melodies, once set up
let resumeAfterEnd = null;  // set while the program waits after a run
let programReady = false;   // the program can take a melody for its next run

// The browser may let the sound on at a key or a click.
for (const gesture of ['keydown', 'pointerdown']) {
  document.addEventListener(gesture, () => audio?.gesture(), true);
}

// Web Audio at the synthesiser's rate (page_audio.js), fed from the program's ring.
function openAudio(rateHz, blockSamples) {
  if (audio !== null) {
    audio.reset();
    return;
  }
  audio = pageAudio(rateHz, blockSamples, { fill: (count) => program.takeSamples(count) }, {
    allowedChanged: (allowed) => { notice.hidden = allowed; },
    outputChosen: (name) => { watch.audioOutput = name; },
    // What went out to the speakers: the samples that sounded and their summed level.
    heard: (samples, level) => {
      watch.soundingSamples += samples;
      watch.soundingLevel += level;
    },
    underran: (count) => { watch.underruns += count; },
    // The program names each note as the output reaches it.
    played: (count) => {
      watch.samplesPlayed += count;
      program.samplesPlayed(count);
    },
  });
  // A blocked context stays suspended: say so until the first key or click.
  setTimeout(() => { notice.hidden = audio.allowed(); }, 100);
  window.cantorivelleAudio = audio.context;
}

const end = runEnd({
  playAgain: (midi) => runMelody(midi, 'play'),
  continueWriting: (midi) => runMelody(midi, 'continue'),
  restart() {
    shelf?.writeTo(null);
    link.hide();
    beginRun(false, false);
  },
});

const program = startProgram(screen, {
  // What the page shows of the program's rules comes from the program's own tables.
  started(rules, sharpScaling) {
    picture = sharpView(screen, view, document.getElementById('picture'), sharpScaling);
    const keys = [...rules.keys, rules.passWait];
    document.getElementById('keys').textContent =
      `Keys: ${[...keys, ...rules.editKeys].map(({ shown, briefly }) => `${shown} ${briefly}`).join(' · ')}`;
    addTouchKeys(document.getElementById('touch-keys'), keys);
    end.offer(rules);
  },
  present() {
    picture.draw();
    watch.lastPresentMs = performance.now();
    if (watch.firstFrameMs === null) watch.firstFrameMs = watch.lastPresentMs;
    watch.framesPresented += 1;
  },
  openAudio,
  audioAllowed: () => audio !== null && audio.allowed(),
  audioPending: () => audio?.pending(),
  audioQueued: () => audio?.queued() ?? 0,

  // The last notes play out before the run counts as ended.
  programEnded(folder, status, startAgain) {
    audio.finish(() => {
      watch.ended = true;
      watch.status = status;
      resumeAfterEnd = startAgain;
      end.show(folder, program.readFile);
    });
  },

  // The first run: a shared melody's link in the address is typed in.
  pageReady() {
    programReady = true;
    typeLinkIn(false);
  },

  // After each note fixed or taken back, and once a melody typed in is: keep it and link to it.
  // A note written is the user going on: what was refused before is old news. A melody with its
  // last note taken back is no melody to keep, until a redo brings it back.
  melodyChanged(midi, noteCount, written, text) {
    link.update(noteCount, text);
    if (!written) return;
    clearError();
    if (midi) {
      shelf?.keep(midi, noteCount, text);
    } else {
      shelf?.forget();
      link.hide();
    }
  },

  // What the screen shows, told in French.
  said(line) {
    watch.said.push({ text: line, samplesPlayed: watch.samplesPlayed });
    now.say(line);
  },

  reported: showError,
  failed: showError,
});
watch.program = program.module;

// Starts the run the program was given (a melody typed in, or none): at
// once when a run has ended, or by leaving the run in progress.
function beginRun(play, passTimedWaits) {
  end.hide();
  watchNewRun(watch);
  program.startPrepared(play, passTimedWaits);
  view.focus();
  if (watch.ended) {
    watch.ended = false;
    const resume = resumeAfterEnd;
    resumeAfterEnd = null;
    resume();
  }
}

// A shared melody's link in the address: the next run types it in, at once
// when `startNow` (a link opened in this tab while it shows the page).
function typeLinkIn(startNow) {
  const text = link.fromAddress();
  if (text === '') return;
  const refusal = program.prepareMelodyLink(text);
  if (refusal) {
    showError(`This link holds no melody to type in: ${refusal}.`);
    return;
  }
  link.clearAddress();
  if (!startNow) return;
  clearError();
  shelf?.writeTo(null);
  beginRun(false, false);
}
window.addEventListener('hashchange', () => {
  if (programReady) typeLinkIn(true);  // or else the program reads it when it is ready
});

// A melody of this page typed in again: played at once, or with the box after
// its last note. Its start-up screens pass as a Shift would pass them.
function runMelody(midi, how) {
  const refusal = program.prepareMelodyFile(midi);
  if (refusal) {
    showError(refusal);
    return;
  }
  clearError();
  beginRun(how === 'play', true);
}

// A .mid opened or dropped on the page: a new run types it in, as the
// program's --open does, within the same limits. A file it refuses changes nothing.
setUpOpenFile(document.getElementById('open-file'), (file) => {
  const tooLarge = program.melodyFileRefusal(file.size);  // before anything of it is read
  if (tooLarge) {
    showError(`${file.name}: ${tooLarge}`);
    return;
  }
  file.arrayBuffer().then((buffer) => {
    const refusal = program.prepareMelodyFile(new Uint8Array(buffer));
    if (refusal) {
      showError(`${file.name}: ${refusal}`);
      return;
    }
    clearError();
    shelf?.writeTo(null);
    beginRun(false, false);
  }, (error) => showError(`${file.name}: ${error.message}`));
});

// Undo and redo, by their buttons and by Ctrl+Z / Ctrl+Shift+Z.
routeKeys((redo) => program.edit(redo));
document.getElementById('undo').addEventListener('click', () => program.edit(false));
document.getElementById('redo').addEventListener('click', () => program.edit(true));
setUpMidiKeyboard(document.getElementById('midi-keyboard'), (bytes) => program.midiMessage(bytes));

setUpTouchKeys(document.getElementById('keys-toggle'));
watchCapsLock(document.getElementById('caps-lock'));
workOffline();
view.focus();

// Last, so that nothing kept, however it reads, keeps the rest of the page from being set up.
try {
  shelf = melodyShelf(document.getElementById('melodies'), document.getElementById('storage-notice'),
                      document.getElementById('shelf-notice'));
  const undo = undoDelete(document.getElementById('undo-delete'), document.getElementById('undo-said'),
                          document.getElementById('undo-button'));
  shelf.actions = {
    deleted(melody) {
      undo.offer(`Deleted the melody of ${melody.notes} ${melody.notes === 1 ? 'note' : 'notes'}.`,
                 () => shelf.restore(melody));
    },
    continue: (midi) => runMelody(midi, 'continue'),
    play: (midi) => runMelody(midi, 'play'),
  };
  shelf.show();
} catch (error) {
  showError(`The melodies kept in this browser cannot be shown: ${error.message}`);
}
