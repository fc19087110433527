// "Link to this melody": the page's address with the melody in its fragment,
// and the first run's melody taken from the address.
export function shareLink() {
  const anchor = document.getElementById('share-link');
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
  };
}
