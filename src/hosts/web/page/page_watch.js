// The page's state, for anyone watching it (the tests and the benchmarks
// do): window.cantorivelle.
export function pageWatch() {
  const state = {
    timedWaits: [],        // the seconds of each timed wait of the start-up screens, as it began
    framesPresented: 0,
    firstFrameMs: null,    // performance.now() of the first frame, and of the last
    lastPresentMs: null,
    soundingSamples: 0,    // the samples of this run that went out to the speakers, not silent
    soundingLevel: 0,      // and their summed level, in 16-bit units
    underruns: 0,
    audioOutput: null,     // AudioWorkletNode or ScriptProcessorNode
    ended: false,          // the run has ended and its files are offered
    status: null,          // its exit status
    program: null,         // emscripten's module
    said: [],              // each line #now was told: {text, samplesPlayed}
    samplesPlayed: 0,      // the samples of this run the output has played
  };
  window.cantorivelle = state;
  return state;
}

// What a new run starts from.
export function watchNewRun(state) {
  state.timedWaits = [];
  state.soundingSamples = 0;
  state.soundingLevel = 0;
  state.underruns = 0;
  state.status = null;
  state.said = [];
  state.samplesPlayed = 0;
}
