// The on-screen keys: a tap types the key, as the keyboard would, through
// the same key events the program listens to.
const kTouchKeys = {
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

// panel: the buttons, each naming its key in data-key; toggle: the button that shows them.
export function setUpTouchKeys(panel, toggle) {
  for (const button of panel.querySelectorAll('button[data-key]')) {
    const key = kTouchKeys[button.dataset.key];
    button.addEventListener('click', (event) => {
      event.preventDefault();
      const typed = { bubbles: true, cancelable: true, ...key };
      document.dispatchEvent(new KeyboardEvent('keydown', typed));
      document.dispatchEvent(new KeyboardEvent('keyup', { ...typed, shiftKey: false }));
    });
  }
  toggle.addEventListener('click', () => {
    const shown = document.body.classList.toggle('show-keys');
    toggle.setAttribute('aria-pressed', String(shown));
  });
}
