// The on-screen keys: a tap types the key, as the keyboard would, through
// the same key events the program listens to.
// toggle: the button that shows the on-screen keys where they hide.
export function setUpTouchKeys(toggle) {
  toggle.addEventListener('click', () => {
    const shown = document.body.classList.toggle('show-keys');
    toggle.setAttribute('aria-pressed', String(shown));
  });
}

// The keys into `panel`, one button each: keys as the program's rules give
// them ({key, code, shown, briefly, touchLabel}).
export function addTouchKeys(panel, keys) {
  for (const { key, code, briefly, touchLabel } of keys) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.key = key;
    button.textContent = touchLabel;
    // A label of signs (an arrow, a fraction) is told in words too.
    if (/[^\x20-\x7e]/.test(touchLabel)) button.setAttribute('aria-label', `${touchLabel} ${briefly}`);
    const typed = { key, code, shiftKey: key === 'Shift', bubbles: true, cancelable: true };
    button.addEventListener('click', (event) => {
      event.preventDefault();
      document.dispatchEvent(new KeyboardEvent('keydown', typed));
      document.dispatchEvent(new KeyboardEvent('keyup', { ...typed, shiftKey: false }));
    });
    panel.append(button);
  }
}
