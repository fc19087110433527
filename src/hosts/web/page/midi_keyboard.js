// A MIDI keyboard, through Web MIDI: the button asks the browser for it,
// then every input sends its messages to the program, those plugged in
// later too. The program makes notes of them, as it does of a MIDI device
// in the window. Where the browser has no Web MIDI, the button says so.

// button: button#midi-keyboard; received(bytes): one MIDI message, a Uint8Array.
export function setUpMidiKeyboard(button, received) {
  const say = (text) => { button.textContent = `MIDI keyboard: ${text}`; };

  if (typeof navigator.requestMIDIAccess !== 'function') {
    // Still reachable by Tab, so that a screen reader tells why.
    button.setAttribute('aria-disabled', 'true');
    say(window.isSecureContext ? 'this browser has no Web MIDI (Safari and iOS have none)'
      : 'Web MIDI needs a secure page (https)');
    return;
  }

  let access = null;
  const onMessage = (event) => received(event.data);

  // Each input that is there listened to; setting the handler opens the port.
  function listen() {
    const names = [];
    for (const input of access.inputs.values()) {
      if (input.state === 'disconnected') continue;
      if (input.onmidimessage !== onMessage) input.onmidimessage = onMessage;
      names.push(input.name || 'an input');
    }
    say(names.length > 0 ? `listening to ${names.join(', ')}` : 'on; no input plugged in yet');
  }

  button.addEventListener('click', () => {
    if (access !== null || button.getAttribute('aria-busy') === 'true') return;
    button.setAttribute('aria-busy', 'true');
    say('asking the browser…');
    navigator.requestMIDIAccess().then((given) => {
      access = given;
      access.onstatechange = listen;
      listen();
    }, (error) => {
      say(`refused (${error && error.message ? error.message : error})`);
    }).finally(() => button.removeAttribute('aria-busy'));
  });
}
