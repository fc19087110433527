// The end of a run: its last screen stays shown, and under it the page says
// that the melody has ended, offers the run's files as downloads and the
// buttons that start the next run.

// actions: { playAgain(midi), continueWriting(midi), restart() }
export function runEnd(actions) {
  const panel = document.getElementById('run-end');
  const downloads = document.getElementById('downloads');
  const restart = document.getElementById('restart');
  const playAgain = document.getElementById('play-again');
  const continueWriting = document.getElementById('continue-writing');
  let melody = null;  // the MIDI file the run left
  let files = [];     // what a run may leave, in the order the page offers it: {name, type}
  let melodyFile = null;

  playAgain.addEventListener('click', () => actions.playAgain(melody));
  continueWriting.addEventListener('click', () => actions.continueWriting(melody));
  restart.addEventListener('click', () => actions.restart());

  return {
    // The files of the program's rules: {downloads, melodyFile}.
    offer(rules) {
      files = rules.downloads;
      melodyFile = rules.melodyFile;
    },

    // readFile(path): the bytes of a file the run left in `folder`, or null.
    show(folder, readFile) {
      downloads.textContent = 'Download: ';
      for (const { name, type } of files) {
        const bytes = readFile(`${folder}/${name}`);
        if (bytes === null) continue;
        const link = document.createElement('a');
        link.download = name;
        link.href = URL.createObjectURL(new Blob([bytes], { type }));
        link.textContent = name.split('.').pop().toUpperCase();
        downloads.appendChild(link);
      }
      melody = readFile(`${folder}/${melodyFile}`);
      downloads.hidden = false;
      playAgain.hidden = continueWriting.hidden = melody === null;
      panel.hidden = false;
      document.body.classList.add('run-ended');
      // The keys go on doing something: Enter or space take the first choice, Tab the others.
      (melody === null ? restart : playAgain).focus();
    },

    hide() {
      panel.hidden = true;
      document.body.classList.remove('run-ended');
      for (const link of downloads.querySelectorAll('a')) URL.revokeObjectURL(link.href);
      downloads.textContent = '';
      melody = null;
    },
  };
}
