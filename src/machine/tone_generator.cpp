#include "machine/tone_generator.h"

#include <algorithm>
#include <cmath>

#include "machine/rounding.h"

namespace cantorivelle {

Tone ToneGenerator::toneFor(int frequencyHz, float lengthTicks) {
  Tone tone;
  tone.divisor = frequencyHz == 0 ? 0 : static_cast<std::uint16_t>(kTimerInputHz / frequencyHz);
  const float periods = static_cast<float>(kFastPeriodsPerToneTick) * lengthTicks;
  // A length too small for one fast period still takes one.
  tone.fastPeriods = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(roundHalfEven(periods)));
  return tone;
}

bool ToneGenerator::readyForTone() const {
  const std::uint32_t busy = static_cast<std::uint32_t>(queued_) | periodsLeft();
  return busy < 2 && queued_ < kQueueCapacity;
}

Cycles ToneGenerator::nextChanceForTone() const {
  // Not ready while two or more periods are left: the wait spans them.
  if (!sounding_ || periodsLeft_ < 2) return nextBoundary();
  return nextBoundary_ + Cycles{periodsLeft_ - 2} * kCyclesPerFastPeriod;
}

void ToneGenerator::queueTone(const Tone& tone, LevelSink& sink) {
  if (!sounding_) {
    startTone(tone, sink);
    return;
  }
  if (queued_ == kQueueCapacity) return;  // callers wait for room first
  queue_[(queueHead_ + queued_) % kQueueCapacity] = tone;
  ++queued_;
}

void ToneGenerator::silence(LevelSink& sink) {
  queued_ = 0;
  sounding_ = false;
  changeLevel(now_, 0, sink);
}

void ToneGenerator::advanceTo(Cycles cycle, LevelSink& sink) {
  while (sounding_ && nextBoundary_ <= cycle) {
    // The boundaries before the tone's last one change nothing but the
    // count: they pass together, and only the last can start the next tone.
    const Cycles boundaries = std::min<Cycles>(periodsLeft_, (cycle - nextBoundary_) / kCyclesPerFastPeriod + 1);
    const Cycles reached = nextBoundary_ + (boundaries - 1) * kCyclesPerFastPeriod;
    emitEdges(now_, reached, sink);
    now_ = reached;
    nextBoundary_ = reached + kCyclesPerFastPeriod;
    periodsLeft_ -= static_cast<std::uint32_t>(boundaries);
    if (periodsLeft_ > 0) continue;
    if (queued_ > 0) {
      const Tone next = queue_[queueHead_];
      queueHead_ = (queueHead_ + 1) % kQueueCapacity;
      --queued_;
      startTone(next, sink);
    } else {
      // Queue dry: speaker off, timer back to its normal rate.
      sounding_ = false;
      changeLevel(now_, 0, sink);
    }
  }
  if (sounding_) emitEdges(now_, cycle, sink);
  now_ = std::max(now_, cycle);
}

void ToneGenerator::startTone(const Tone& tone, LevelSink& sink) {
  sounding_ = true;
  current_ = tone;
  toneStart_ = now_;
  periodsLeft_ = tone.fastPeriods;
  nextBoundary_ = now_ + kCyclesPerFastPeriod;
  changeLevel(now_, tone.divisor == 0 ? 0 : 1, sink);
  if (tone.divisor != 0 && toneStarted_) toneStarted_(now_);
}

// Channel 2 in square-wave mode: high for the first half of each divisor
// (the larger half when it is odd), low for the rest. Emits the changes in
// [from, to).
void ToneGenerator::emitEdges(Cycles from, Cycles to, LevelSink& sink) {
  const Cycles divisor = current_.divisor;
  if (divisor == 0 || from >= to || !sink.listening()) return;
  const Cycles highPart = (divisor + 1) / 2;
  Cycles periodStart = toneStart_ + (from - toneStart_) / divisor * divisor;
  for (; periodStart < to; periodStart += divisor) {
    const Cycles fall = periodStart + highPart;
    const Cycles rise = periodStart;
    if (rise >= from && rise < to) changeLevel(rise, 1, sink);
    if (fall >= from && fall < to) changeLevel(fall, -1, sink);
  }
}

void ToneGenerator::changeLevel(Cycles at, int level, LevelSink& sink) {
  if (level == level_) return;
  level_ = level;
  sink.levelChange(at, level);
}

}  // namespace cantorivelle
