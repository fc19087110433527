// The page's sound: the program's samples, taken from its ring on the
// page's thread, played by an AudioWorklet (audio_worklet.js) that gets them
// by messages. Where there is no AudioWorklet (outside a secure context:
// plain http from an address other than this machine's), a
// ScriptProcessorNode takes them instead.
//
// The AudioContext runs only while something sounds: the program calls
// pending() when its ring holds samples, and once they have all been played
// the context is suspended again. So a page that waits for keys does no
// audio work at all.
//
// The worklet queues up to a second of sound: the samples move on from the
// program's ring at each of its waits, so while a melody plays (which the
// program renders as fast as the queue takes it) the worklet has plenty in
// hand when the page's thread is kept from running. The program, before it
// does anything but sound, waits until queued() is back to a short lead.
// program: { fill(count) -> Float32Array of the samples taken (maybe fewer, maybe none) }
// watcher: { allowedChanged(allowed), outputChosen(name), heard(soundingSamples, soundingLevel),
//            underran(count), played(samples) }
export function pageAudio(rateHz, blockSamples, program, watcher) {
  // What the worklet may hold: a second, to ride over the page's thread being kept from
  // running (a long task, a garbage collection, a busy machine) with room to spare.
  var kLeadSamples = rateHz;
  var kFinishTimeoutMs = 2000;
  // A context that stays suspended this long while the page wants it running is held off by
  // the browser (or stopped from outside): the program then keeps its time by the clock.
  var kHeldOffMs = 250;

  var context = new AudioContext({ sampleRate: rateHz, latencyHint: 'interactive' });
  var worklet = null;        // its port, once the module is loaded
  var processor = null;      // the fallback
  var allowed = false;       // the browser lets this page sound: the context has run
  var streaming = false;     // samples are on their way to the output, which must run
  var idleSent = false;
  var queued = 0;            // what the worklet holds, as far as the page knows
  var resumedAtMs = 0;       // when the page last asked the context to run
  var finishing = [];        // callbacks waiting for the last sample to be played

  function suspend() {
    if (context.state !== 'closed') context.suspend();
  }

  function resume() {
    resumedAtMs = performance.now();
    context.resume();
  }

  function setAllowed(value) {
    if (allowed === value) return;
    allowed = value;
    watcher.allowedChanged(allowed);
  }

  context.onstatechange = function() {
    if (context.state === 'running') {
      setAllowed(true);
      if (!streaming) suspend();
    } else if (context.state === 'suspended' && streaming) {
      resume();  // stopped from outside while sounding: asked once more
    }
  };

  // Whether the page may sound; a context held off while sounding gives up the samples it was
  // given, until a key or click lets the sound on again.
  function checkAllowed() {
    if (allowed && streaming && context.state !== 'running' && performance.now() - resumedAtMs > kHeldOffMs) {
      streaming = false;
      queued = 0;
      if (worklet) worklet.postMessage({ clear: true });
      setAllowed(false);
      drained();
    }
    return allowed;
  }

  function drained() {
    var callbacks = finishing;
    finishing = [];
    callbacks.forEach(function(callback) { callback(); });
  }

  // Tops the worklet's queue up to the lead from the program's ring.
  function pump() {
    if (!worklet || !streaming) return;
    var sent = false;
    while (queued < kLeadSamples) {
      var block = program.fill(Math.min(blockSamples, kLeadSamples - queued));
      if (block.length === 0) break;
      queued += block.length;  // before the block goes, and with it its length
      worklet.postMessage({ samples: block }, [block.buffer]);
      sent = true;
      idleSent = false;
    }
    if (!sent && !idleSent) {
      worklet.postMessage({ idle: true });
      idleSent = true;
    }
  }

  function onWorkletReport(event) {
    var report = event.data;
    queued = Math.max(0, queued - report.taken);
    watcher.played(report.taken);
    watcher.heard(report.soundingSamples, report.soundingLevel);
    if (report.underruns) watcher.underran(report.underruns);
    pump();
    if (report.drained && idleSent) stop();
  }

  // The output has played everything: suspended until the program has more.
  function stop() {
    streaming = false;
    suspend();
    drained();
  }

  function useProcessor() {
    processor = context.createScriptProcessor(blockSamples, 0, 1);
    processor.onaudioprocess = function(event) {
      var out = event.outputBuffer.getChannelData(0);
      var block = streaming ? program.fill(out.length) : new Float32Array(0);
      out.set(block);
      out.fill(0, block.length);
      var sounding = 0;
      var level = 0;
      for (var i = 0; i < block.length; ++i) {
        if (block[i] !== 0) {
          sounding += 1;
          level += Math.abs(block[i]) * 32768;
        }
      }
      watcher.heard(sounding, level);
      watcher.played(block.length);
      if (block.length === 0 && streaming) stop();
    };
    processor.connect(context.destination);
    watcher.outputChosen('ScriptProcessorNode');
  }

  if (window.isSecureContext && context.audioWorklet && window.AudioWorkletNode) {
    context.audioWorklet.addModule('audio_worklet.js').then(function() {
      var node = new AudioWorkletNode(context, 'cantorivelle-speaker',
                                      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      node.connect(context.destination);
      worklet = node.port;
      worklet.onmessage = onWorkletReport;
      watcher.outputChosen('AudioWorkletNode');
      pump();
    }, function(error) {
      console.info('cantorivelle: no AudioWorklet (' + error + '); the sound goes through a ScriptProcessorNode');
      useProcessor();
    });
  } else {
    useProcessor();
  }
  // A new context starts by itself when the browser allows it (then sleeps until something
  // sounds); a blocked one stays suspended until a key or a click. Asking it to run before
  // then would only earn a warning.

  return {
    context: context,
    // Whether the browser lets the page sound.
    allowed: checkAllowed,
    // A key or a click: the browser may now let the sound on.
    gesture: function() { if (!allowed) resume(); },
    // The program's ring holds samples: they go on to the worklet at once.
    pending: function() {
      if (!allowed) return;
      if (!streaming) {
        streaming = true;
        idleSent = false;
        resume();
      }
      pump();
    },
    // The samples given to the output that it has not played yet, as far as the page knows.
    queued: function() { return worklet && streaming ? queued : 0; },
    // A new run: what the last one left queued is not played.
    reset: function() {
      streaming = false;
      queued = 0;
      idleSent = false;
      if (worklet) worklet.postMessage({ clear: true });
      suspend();
      drained();
    },
    // Calls `callback` once everything the program gave has been played, and leaves the context suspended.
    finish: function(callback) {
      if (!streaming || !allowed) {
        suspend();
        callback();
        return;
      }
      var done = false;
      var once = function() {
        if (done) return;
        done = true;
        suspend();
        callback();
      };
      finishing.push(once);
      setTimeout(once, kFinishTimeoutMs);
      pump();
    },
  };
}
