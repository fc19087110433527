'use strict';
// The melodies written in this browser, kept in its local storage as each
// note is fixed: a write there is done when the call returns, so a closed
// tab or a crash loses nothing already fixed. Each one is kept as its MIDI
// file (base64) with its link, its number of notes and when it changed.
var kShelfKey = 'cantorivelle.melodies.1';

function MelodyShelf(list, notice) {
  var available = true;

  function unavailable() {
    if (!available) return;
    available = false;
    notice.hidden = false;
  }

  function read() {
    try {
      var text = localStorage.getItem(kShelfKey);
      var melodies = text ? JSON.parse(text) : [];
      return Array.isArray(melodies) ? melodies : [];
    } catch (error) {
      unavailable();
      return [];
    }
  }

  function write(melodies) {
    try {
      localStorage.setItem(kShelfKey, JSON.stringify(melodies));
      return true;
    } catch (error) {
      unavailable();
      return false;
    }
  }

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }

  function fromBase64(text) {
    return Uint8Array.from(atob(text), function(c) { return c.charCodeAt(0); });
  }

  var shelf = {
    actions: null,  // continue(bytes, id), play(bytes, id)

    // Keeps the melody under `id` (a new one when null); returns the id.
    keep: function(id, midi, noteCount, link) {
      var melodies = read().filter(function(melody) { return melody.id !== id; });
      id = id || Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
      melodies.unshift({ id: id, changed: Date.now(), notes: noteCount, link: link, midi: toBase64(midi) });
      if (write(melodies)) shelf.show();
      return id;
    },

    show: function() {
      var melodies = read().sort(function(a, b) { return b.changed - a.changed; });
      list.textContent = '';
      list.hidden = melodies.length === 0;
      melodies.forEach(function(melody) {
        var item = document.createElement('li');
        item.dataset.melody = melody.id;
        var when = document.createElement('time');
        when.dateTime = new Date(melody.changed).toISOString();
        when.textContent = new Date(melody.changed).toLocaleString('en-GB', { dateStyle: 'medium', timeStyle: 'short' });
        var count = document.createElement('span');
        count.className = 'notes';
        count.textContent = melody.notes + (melody.notes === 1 ? ' note' : ' notes');
        item.append(when, ' · ', count, ' ');
        [['continue', 'Continue'], ['play', 'Play'], ['download', 'Download .mid'], ['delete', 'Delete']]
            .forEach(function(action) {
          var button = document.createElement('button');
          button.type = 'button';
          button.dataset.action = action[0];
          button.textContent = action[1];
          button.addEventListener('click', function() { act(action[0], melody); });
          item.append(button, ' ');
        });
        list.appendChild(item);
      });
    },
  };

  function act(action, melody) {
    if (action === 'delete') {
      if (write(read().filter(function(kept) { return kept.id !== melody.id; }))) shelf.show();
    } else if (action === 'download') {
      var link = document.createElement('a');
      link.download = 'melody-' + new Date(melody.changed).toISOString().slice(0, 16).replace(':', '-') + '.mid';
      link.href = URL.createObjectURL(new Blob([fromBase64(melody.midi)], { type: 'audio/midi' }));
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    } else {
      shelf.actions[action](fromBase64(melody.midi), melody.id);
    }
  }

  try {
    localStorage.setItem(kShelfKey + '.probe', '1');
    localStorage.removeItem(kShelfKey + '.probe');
  } catch (error) {
    unavailable();
  }
  return shelf;
}
