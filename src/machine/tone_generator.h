#pragma once
// The PC speaker as the timer drives it: a short queue of tones drained by
// the fast timer (1193180 / 2048 Hz), and channel 2 of the timer producing a
// square wave of divisor 1193180 div f. The model emits every level change
// of the speaker at its exact cycle; it does no I/O and keeps no clock of
// its own beyond the cycles it has been advanced to.
#include <array>
#include <cstdint>
#include <functional>

#include "machine/pc_timer.h"

namespace cantorivelle {

// Receives the speaker's level at exact times: +1 or -1 while a tone
// sounds, 0 when the speaker is off.
class LevelSink {
 public:
  virtual ~LevelSink() = default;
  virtual void levelChange(Cycles cycle, int level) = 0;
  // A sink that only keeps time needs no square-wave edges.
  virtual bool listening() const { return true; }
};

struct Tone {
  std::uint16_t divisor = 0;  // 0: a rest, silent for its length
  std::uint32_t fastPeriods = 0;
};

class ToneGenerator {
 public:
  static constexpr int kQueueCapacity = 38;

  // The tone playTone(f, d) asks for; f is 0 (a rest) or 37 to 32767, d > 0 ticks.
  static Tone toneFor(int frequencyHz, float lengthTicks);

  // True when a new tone may be queued: fewer than two of (tones waiting to
  // start | fast periods left of the sounding tone), and room in the queue.
  bool readyForTone() const;
  // The first fast-timer boundary at which readyForTone() can turn true.
  Cycles nextChanceForTone() const;
  // Queues a tone at the time the model stands at; an idle generator starts it at once.
  void queueTone(const Tone& tone, LevelSink& sink);
  // Called as each tone that sounds (not a rest) starts, with its onset.
  void onToneStarted(std::function<void(Cycles onset)> observer) { toneStarted_ = std::move(observer); }
  // Speaker off and queue emptied at once.
  void silence(LevelSink& sink);
  // Runs the timer up to `cycle`, emitting the level changes before it.
  void advanceTo(Cycles cycle, LevelSink& sink);

  bool idle() const { return !sounding_; }
  Cycles now() const { return now_; }
  // The next fast-timer period boundary, when the state can next change.
  Cycles nextBoundary() const { return sounding_ ? nextBoundary_ : kNever; }
  int queuedCount() const { return queued_; }
  std::uint32_t periodsLeft() const { return sounding_ ? periodsLeft_ : 0; }

 private:
  void startTone(const Tone& tone, LevelSink& sink);
  void emitEdges(Cycles from, Cycles to, LevelSink& sink);
  void changeLevel(Cycles at, int level, LevelSink& sink);

  std::array<Tone, kQueueCapacity> queue_{};
  int queueHead_ = 0;
  int queued_ = 0;

  Cycles now_ = 0;
  bool sounding_ = false;
  Tone current_{};
  Cycles toneStart_ = 0;
  Cycles nextBoundary_ = 0;
  std::uint32_t periodsLeft_ = 0;
  int level_ = 0;
  std::function<void(Cycles)> toneStarted_;
};

}  // namespace cantorivelle
