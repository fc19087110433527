// Caps Lock turns s and q into S and Q, which the program does not take:
// while it is on, the page says so. Each key or click the user makes tells
// its state (the page's own on-screen keys tell nothing). The Caps Lock key
// itself does not: some systems report the state before it, others after,
// so its press turns over the state last told.
export function watchCapsLock(notice) {
  let known = false;
  const update = (event) => {
    if (!event.isTrusted || !event.getModifierState) return;
    if (event.key === 'CapsLock') {
      if (event.type === 'keydown' && known) notice.hidden = !notice.hidden;
      return;
    }
    known = true;
    notice.hidden = !event.getModifierState('CapsLock');
  };
  for (const type of ['keydown', 'keyup', 'pointerdown']) document.addEventListener(type, update, true);
}
