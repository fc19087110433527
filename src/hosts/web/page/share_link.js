// "Copy the link to this melody": the page's address with the melody in its
// fragment, copied (or handed to the phone's own sharing), never put into
// this tab's address; and a melody's link found in the address, which the
// page takes off once its melody is typed in.
const kSaidMs = 6000;

// status: where the page says what became of the link.
export function shareLink(status) {
  const anchor = document.getElementById('share-link');
  let saidTimer = 0;

  function say(...parts) {
    clearTimeout(saidTimer);
    status.replaceChildren(...parts);
    status.hidden = false;
    saidTimer = setTimeout(() => { status.hidden = true; }, kSaidMs);
  }

  // Where the clipboard is refused: the link, selected, to copy by hand.
  function offerToCopy(url) {
    const field = document.createElement('input');
    field.id = 'share-text';
    field.readOnly = true;
    field.value = url;
    say('Copy this link: ', field);
    clearTimeout(saidTimer);
    field.focus();
    field.select();
  }

  async function share(url) {
    // A phone shares through its own apps.
    if (navigator.share && matchMedia('(pointer: coarse)').matches) {
      try {
        await navigator.share({ title: 'Cantorivelle', url });
        return;
      } catch (error) {
        if (error.name === 'AbortError') return;  // the user changed their mind
      }
    }
    try {
      await navigator.clipboard.writeText(url);
      say('Link copied: paste it anywhere to share this melody.');
    } catch {
      offerToCopy(url);
    }
  }

  anchor.addEventListener('click', (event) => {
    event.preventDefault();
    share(anchor.href);
  });

  return {
    // The melody's link text, once it has a note.
    update(noteCount, link) {
      if (noteCount === 0) return;
      anchor.href = `${location.href.split('#')[0]}#${link}`;
      anchor.hidden = false;
    },
    hide() {
      anchor.hidden = true;
    },
    // The link text in the page's address, or '' without one.
    fromAddress() {
      const hash = location.hash.slice(1);
      try {
        return decodeURIComponent(hash);
      } catch {
        return hash;  // left as it is: the program says what in it is no melody
      }
    },
    // The melody is typed in: a reload starts afresh, not from this old version.
    clearAddress() {
      if (location.href.includes('#')) history.replaceState(history.state, '', location.pathname + location.search);
    },
  };
}
