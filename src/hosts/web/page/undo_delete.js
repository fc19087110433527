// A deleted melody can come back for a few seconds: Delete acts at once, so
// a slip of the finger costs nothing.
const kUndoMs = 8000;

// panel: the offer, with `said` (what was deleted) and its Undo `button`.
export function undoDelete(panel, said, button) {
  let undo = null;
  let timer = 0;

  function close() {
    clearTimeout(timer);
    panel.hidden = true;
    undo = null;
  }

  button.addEventListener('click', () => {
    const restore = undo;
    close();
    restore?.();
  });

  return {
    // Offers `restore` until the time is up or another melody is deleted.
    offer(text, restore) {
      clearTimeout(timer);
      said.textContent = text;
      undo = restore;
      panel.hidden = false;
      timer = setTimeout(close, kUndoMs);
    },
  };
}
