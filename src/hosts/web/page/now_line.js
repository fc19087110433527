// #now: what the screen shows, in French words, as the program tells it
// (the same lines as the program's --describe). A screen reader reads it as
// a polite live region; under the picture it is also a line to see, for
// learners, with a button that takes it out of sight (not out of hearing).
//
// The lines told together (a whole text screen, or "note fixée" and the next
// box) are shown together: they arrive in one stretch of the program, and
// the line changes once, after it.

// line: the #now element; toggle: the button that hides it from sight.
export function nowLine(line, toggle) {
  let told = [];

  function show() {
    line.textContent = told.join('\n');
    told = [];
  }

  toggle.addEventListener('click', () => {
    const unseen = line.classList.toggle('unseen');
    toggle.setAttribute('aria-pressed', String(unseen));
  });

  return {
    say(text) {
      if (told.length === 0) setTimeout(show, 0);
      told.push(text);
    },
    text: () => line.textContent,
  };
}
