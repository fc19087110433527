// The melodies written in this browser, kept in its local storage as each
// note is fixed: a write there is done when the call returns, so a closed
// tab or a crash loses nothing already fixed. Each melody is an entry of its
// own (kMelodyPrefix and its id): its MIDI file (base64), its link, its
// number of notes and when it changed. A fixed note writes that entry alone
// and changes its item of the list alone, however many are kept.
//
// Another tab of the page may write too: its changes reach this one through
// the `storage` event. When it writes the melody this tab writes, this tab
// goes on in an entry of its own, so that neither overwrites the other.
const kMelodyPrefix = 'cantorivelle.melody.';
// An earlier page kept them all in one array, under this key: they are taken
// over, each into its own entry, and the array goes once all of it has been.
const kOldShelfKey = 'cantorivelle.melodies.1';
const kProbeKey = 'cantorivelle.probe';
// One formatter for every item: making one costs about a millisecond.
const kWhen = new Intl.DateTimeFormat('en-GB', { dateStyle: 'medium', timeStyle: 'short' });

function toBase64(bytes) {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function isBase64(text) {
  try {
    atob(text);
    return true;
  } catch {
    return false;
  }
}

// Whether a stored value reads as a kept melody.
function readable(melody) {
  return typeof melody === 'object' && melody !== null && typeof melody.id === 'string' && melody.id !== '' &&
    Number.isFinite(melody.changed) && Number.isInteger(melody.notes) && melody.notes >= 0 &&
    typeof melody.link === 'string' && typeof melody.midi === 'string' && isBase64(melody.midi);
}

function parsed(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function newId() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

// list: the <ol> that shows them; notice: shown once when the browser keeps
// nothing; unreadableNotice: shown when some kept entries cannot be read.
export function melodyShelf(list, notice, unreadableNotice) {
  let available = true;
  const items = new Map();  // id -> { item, melody } of the list
  let writing = null;       // the id this tab's run writes to
  let lastKept = null;      // what it last wrote there: { notes, link, midi }

  function unavailable() {
    if (!available) return;
    available = false;
    notice.hidden = false;
  }

  function write(melody) {
    try {
      localStorage.setItem(kMelodyPrefix + melody.id, JSON.stringify(melody));
      return true;
    } catch {
      unavailable();
      return false;
    }
  }

  function remove(id) {
    try {
      localStorage.removeItem(kMelodyPrefix + id);
      return true;
    } catch {
      unavailable();
      return false;
    }
  }

  // Every kept melody that reads as one, by id, with the number of entries that do not.
  function readAll() {
    const melodies = new Map();
    let unreadable = 0;
    let old = null;
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (!key.startsWith(kMelodyPrefix)) continue;
        const melody = parsed(localStorage.getItem(key));
        if (readable(melody) && melody.id === key.slice(kMelodyPrefix.length)) melodies.set(melody.id, melody);
        else unreadable += 1;
      }
      old = localStorage.getItem(kOldShelfKey);
    } catch {
      unavailable();
    }
    if (old !== null) {
      const array = parsed(old);
      let oldUnreadable = 0;
      const taken = [];
      if (Array.isArray(array)) {
        for (const melody of array) {
          if (!readable(melody)) oldUnreadable += 1;
          else if (!melodies.has(melody.id)) taken.push(melody);
        }
      } else {
        oldUnreadable = 1;
      }
      // Each into its own entry; the array goes only once every one of it has one.
      let all = oldUnreadable === 0;
      for (const melody of taken) {
        melodies.set(melody.id, melody);
        all = write(melody) && all;
      }
      if (all) {
        try {
          localStorage.removeItem(kOldShelfKey);
        } catch {
          unavailable();
        }
      }
      unreadable += oldUnreadable;
    }
    return { melodies, unreadable };
  }

  function render(melody) {
    const item = document.createElement('li');
    item.dataset.melody = melody.id;
    const when = document.createElement('time');
    when.dateTime = new Date(melody.changed).toISOString();
    when.textContent = kWhen.format(new Date(melody.changed));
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
    return item;
  }

  // The melody's item, new or changed, in its place: newest first. A melody
  // just changed is the newest, so it goes before the first item at once.
  function showOne(melody) {
    unshowOne(melody.id);
    const item = render(melody);
    let before = null;
    for (const other of list.children) {
      if (items.get(other.dataset.melody).melody.changed <= melody.changed) {
        before = other;
        break;
      }
    }
    list.insertBefore(item, before);
    items.set(melody.id, { item, melody });
    list.hidden = false;
  }

  function unshowOne(id) {
    const shown = items.get(id);
    if (!shown) return;
    shown.item.remove();
    items.delete(id);
    list.hidden = items.size === 0;
  }

  function showAll() {
    const { melodies, unreadable } = readAll();
    list.textContent = '';
    items.clear();
    const sorted = [...melodies.values()].sort((a, b) => b.changed - a.changed);
    for (const melody of sorted) {
      const item = render(melody);
      list.appendChild(item);
      items.set(melody.id, { item, melody });
    }
    list.hidden = items.size === 0;
    if (unreadable > 0) {
      unreadableNotice.textContent = `${unreadable} kept ${unreadable === 1 ? 'entry' : 'entries'} of this ` +
        'browser could not be read as melodies and are left out; the others are here.';
      unreadableNotice.hidden = false;
    }
  }

  function keep(midi, noteCount, link) {
    const melody = { id: writing || newId(), changed: Date.now(), notes: noteCount, link, midi };
    writing = melody.id;
    lastKept = { notes: noteCount, link, midi };
    if (write(melody)) showOne(melody);
  }

  // Another tab's change to an entry.
  function heard(event) {
    if (event.storageArea !== localStorage) return;
    if (event.key === null) {
      showAll();  // the whole storage cleared
      return;
    }
    if (!event.key.startsWith(kMelodyPrefix)) return;
    const id = event.key.slice(kMelodyPrefix.length);
    const melody = event.newValue === null ? null : parsed(event.newValue);
    if (melody === null) {
      unshowOne(id);
    } else if (readable(melody) && melody.id === id) {
      showOne(melody);
    }
    if (id === writing && melody !== null) {
      // That tab writes this tab's melody too: this one goes on in an entry of its own, with what it kept.
      writing = null;
      if (lastKept) keep(lastKept.midi, lastKept.notes, lastKept.link);
    }
  }

  const shelf = {
    actions: null,  // continue(bytes), play(bytes), deleted(melody): a melody just deleted

    // The run from now on writes to the kept melody `id`, or to a new one (null).
    writeTo(id) {
      writing = id;
      lastKept = null;
    },

    // Keeps the run's melody, in its entry alone.
    keep(midi, noteCount, link) {
      keep(toBase64(midi), noteCount, link);
    },

    // Brings a deleted melody back, as it was.
    restore(melody) {
      let kept = null;
      try {
        kept = localStorage.getItem(kMelodyPrefix + melody.id);
      } catch {
        unavailable();
      }
      if (kept !== null) return;  // kept again meanwhile
      if (write(melody)) showOne(melody);
    },

    // The melody the run writes kept no more (its every note taken back); a redo keeps it again, in
    // the same entry.
    forget() {
      if (writing === null) return;
      lastKept = null;
      if (remove(writing)) unshowOne(writing);
    },

    show: showAll,
  };

  function act(action, melody) {
    if (action === 'delete') {
      if (remove(melody.id)) {
        unshowOne(melody.id);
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
      shelf.writeTo(melody.id);
      shelf.actions[action](fromBase64(melody.midi));
    }
  }

  try {
    localStorage.setItem(kProbeKey, '1');
    localStorage.removeItem(kProbeKey);
  } catch {
    unavailable();
  }
  window.addEventListener('storage', heard);
  return shelf;
}
