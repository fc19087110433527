// The melodies written in this browser, kept in its local storage as each
// note is fixed: a write there is done when the call returns, so a closed
// tab or a crash loses nothing already fixed. Each one is kept as its MIDI
// file (base64) with its link, its number of notes and when it changed.
const kShelfKey = 'cantorivelle.melodies.1';

function toBase64(bytes) {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// list: the <ol> that shows them; notice: shown once when the browser keeps nothing.
export function melodyShelf(list, notice) {
  let available = true;

  function unavailable() {
    if (!available) return;
    available = false;
    notice.hidden = false;
  }

  function read() {
    try {
      const text = localStorage.getItem(kShelfKey);
      const melodies = text ? JSON.parse(text) : [];
      return Array.isArray(melodies) ? melodies : [];
    } catch {
      unavailable();
      return [];
    }
  }

  function write(melodies) {
    try {
      localStorage.setItem(kShelfKey, JSON.stringify(melodies));
      return true;
    } catch {
      unavailable();
      return false;
    }
  }

  const shelf = {
    actions: null,  // continue(bytes, id), play(bytes, id), deleted(melody): a melody just deleted

    // Keeps the melody under `id` (a new one when null); returns the id.
    keep(id, midi, noteCount, link) {
      const melodies = read().filter((melody) => melody.id !== id);
      const kept = id || Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
      melodies.unshift({ id: kept, changed: Date.now(), notes: noteCount, link, midi: toBase64(midi) });
      if (write(melodies)) shelf.show();
      return kept;
    },

    // Brings a deleted melody back, as it was.
    restore(melody) {
      const melodies = read();
      if (melodies.some((kept) => kept.id === melody.id)) return;  // kept again meanwhile
      melodies.push(melody);
      if (write(melodies)) shelf.show();
    },

    // The melody under `id` kept no more.
    forget(id) {
      if (write(read().filter((melody) => melody.id !== id))) shelf.show();
    },

    show() {
      const melodies = read().sort((a, b) => b.changed - a.changed);
      list.textContent = '';
      list.hidden = melodies.length === 0;
      for (const melody of melodies) {
        const item = document.createElement('li');
        item.dataset.melody = melody.id;
        const when = document.createElement('time');
        when.dateTime = new Date(melody.changed).toISOString();
        when.textContent = new Date(melody.changed).toLocaleString('en-GB', { dateStyle: 'medium', timeStyle: 'short' });
        const count = document.createElement('span');
        count.className = 'notes';
        count.textContent = melody.notes + (melody.notes === 1 ? ' note' : ' notes');
        item.append(when, ' · ', count, ' ');
        for (const [action, label] of [['continue', 'Continue'], ['play', 'Play'], ['download', 'Download .mid'],
          ['delete', 'Delete']]) {
          const button = document.createElement('button');
          button.type = 'button';
          button.dataset.action = action;
          button.textContent = label;
          button.addEventListener('click', () => act(action, melody));
          item.append(button, ' ');
        }
        list.appendChild(item);
      }
    },
  };

  function act(action, melody) {
    if (action === 'delete') {
      if (write(read().filter((kept) => kept.id !== melody.id))) {
        shelf.show();
        shelf.actions.deleted(melody);
      }
    } else if (action === 'download') {
      const link = document.createElement('a');
      link.download = `melody-${new Date(melody.changed).toISOString().slice(0, 16).replace(':', '-')}.mid`;
      link.href = URL.createObjectURL(new Blob([fromBase64(melody.midi)], { type: 'audio/midi' }));
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    } else {
      shelf.actions[action](fromBase64(melody.midi), melody.id);
    }
  }

  try {
    localStorage.setItem(`${kShelfKey}.probe`, '1');
    localStorage.removeItem(`${kShelfKey}.probe`);
  } catch {
    unavailable();
  }
  return shelf;
}
