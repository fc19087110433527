// The speaker's samples on the audio thread. The page posts them in blocks
// (Float32Array); this plays them in order and tells the page, about every
// block, how many it took, so that the page keeps the queue topped up.
//
// Messages from the page:  {samples}  more to play
//                          {idle}     nothing more for now: running dry is the end, not a gap
//                          {clear}    drop what is queued (the sound was stopped from outside)
// Messages to the page:    {taken, soundingSamples, soundingLevel, underruns, drained}
//   (counts since the last message; a sounding sample is one that is not silent, and its level
//   is in 16-bit units, as the program rendered it)
'use strict';

const kReportSamples = 1024;

class CantorivelleSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;   // into blocks[0]
    this.idle = true;  // nothing is on its way
    this.drainedSent = true;
    this.resetCounts();
    this.port.onmessage = (event) => this.receive(event.data);
  }

  resetCounts() {
    this.taken = 0;
    this.soundingSamples = 0;
    this.soundingLevel = 0;
    this.underruns = 0;
  }

  receive(message) {
    if (message.samples) {
      this.blocks.push(message.samples);
      this.idle = false;
      this.drainedSent = false;
    } else if (message.idle) {
      this.idle = true;
    } else if (message.clear) {
      this.blocks = [];
      this.offset = 0;
      this.idle = true;
      this.drainedSent = true;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const count = Math.min(out.length - filled, block.length - this.offset);
      for (let i = 0; i < count; ++i) {
        const sample = block[this.offset + i];
        out[filled + i] = sample;
        if (sample !== 0) {
          this.soundingSamples += 1;
          this.soundingLevel += Math.abs(sample) * 32768;
        }
      }
      filled += count;
      this.offset += count;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, filled);
    this.taken += filled;
    const empty = this.blocks.length === 0;
    // Silence in the middle of the sound: the page fell behind.
    if (filled < out.length && !this.idle) this.underruns += 1;
    const drained = empty && this.idle && !this.drainedSent;
    if (this.taken >= kReportSamples || drained || (this.underruns > 0 && empty)) {
      if (drained) this.drainedSent = true;
      this.port.postMessage({ taken: this.taken, soundingSamples: this.soundingSamples,
                              soundingLevel: this.soundingLevel, underruns: this.underruns, drained });
      this.resetCounts();
    }
    return true;
  }
}

registerProcessor('cantorivelle-speaker', CantorivelleSpeaker);
