// Which keys the program hears. While the picture has the focus it hears
// every key but Tab, which moves the focus on, as everywhere on the page.
// On a button, a link or the file field, the keys that work it (Enter and
// Space) are the control's; the other keys still reach the program, so that
// a click on a button does not take the keyboard away from the editor.
// Ctrl+Z and Ctrl+Shift+Z (Cmd on a Mac) are the page's undo and redo,
// anywhere on the page: keys the old program never reads, so it never
// hears them.
//
// These listeners come first (the window, in the capture phase): a key
// stopped here never reaches the program's own listeners on the document.

// edit(redo): the page's undo (false) or redo (true).
export function routeKeys(edit) {
  function controlHasFocus(event) {
    return event.target instanceof Element && event.target.closest('button, a[href], input, select, textarea') !== null;
  }

  function forThePage(event) {
    if (event.altKey) return false;
    if (event.key === 'Tab') return !event.ctrlKey && !event.metaKey;
    if (event.key === 'Enter' || event.key === ' ') return controlHasFocus(event);
    return false;
  }

  function isEditKey(event) {
    return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'z';
  }

  window.addEventListener('keydown', (event) => {
    if (isEditKey(event)) {
      event.preventDefault();
      event.stopPropagation();
      edit(event.shiftKey);
    } else if (forThePage(event)) {
      event.stopPropagation();
    }
  }, true);
  window.addEventListener('keyup', (event) => {
    if (isEditKey(event) || forThePage(event)) event.stopPropagation();
  }, true);
}
