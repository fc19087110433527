'use strict';
// The on-screen keys: a tap types the key, as the keyboard would, through
// the same key events the program listens to.
var kTouchKeys = {
  '8': { key: '8', code: 'Digit8' },
  '2': { key: '2', code: 'Digit2' },
  'b': { key: 'b', code: 'KeyB' },
  'n': { key: 'n', code: 'KeyN' },
  'c': { key: 'c', code: 'KeyC' },
  ' ': { key: ' ', code: 'Space' },
  's': { key: 's', code: 'KeyS' },
  'q': { key: 'q', code: 'KeyQ' },
  'Shift': { key: 'Shift', code: 'ShiftLeft', shiftKey: true },
};

function setUpTouchKeys(panel, toggle) {
  panel.querySelectorAll('button[data-key]').forEach(function(button) {
    var key = kTouchKeys[button.dataset.key];
    button.addEventListener('click', function(event) {
      event.preventDefault();
      document.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, key)));
      document.dispatchEvent(new KeyboardEvent('keyup', Object.assign({ bubbles: true, cancelable: true }, key,
                                                                      { shiftKey: false })));
    });
  });
  toggle.addEventListener('click', function() {
    var shown = document.body.classList.toggle('show-keys');
    toggle.setAttribute('aria-pressed', String(shown));
  });
}
