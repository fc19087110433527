#include "machine/paced_speaker.h"

#include <algorithm>
#include <stdexcept>

namespace cantorivelle {

PacedSpeaker::PacedSpeaker(SpeakerPace& pace, Pacing pacing, std::uint32_t rateHz)
    : pace_(pace),
      leadSamples_(pacing.leadSamples),
      slackSamples_(pacing.slackSamples),
      aheadSamples_(pacing.aheadSamples),
      waitAbove_(pacing.leadSamples),
      timeline_(rateHz) {
  // The furthest lead and a silence's tail of one step's width fit the ring, so no sample is ever dropped.
  if (aheadSamples_ + BandLimitedSynth::kWidth > kRingSamples || aheadSamples_ < leadSamples_ || slackSamples_ == 0 ||
      slackSamples_ > leadSamples_) {
    throw std::invalid_argument("the speaker's leads must fit its ring, in order, and exceed its slack");
  }
  timeline_.onSamples([this](const std::int16_t* samples, std::size_t count) {
    if (paused_ && !endingSound_) markStretch(false);  // before the samples, so the output never sees them paused
    ring_.push(samples, count);  // runTo renders no more than the furthest lead ahead
    samplesPushed_ += count;
    if (rendered_) rendered_(samples, count);
  });
  timeline_.onToneStarted([this](Cycles onset) { onsetSamples_.push_back(samplesPushed_ + timeline_.samplesAhead(onset)); });
}

std::size_t PacedSpeaker::tonesSoundingBy(std::uint64_t samplesTaken) {
  std::size_t count = 0;
  while (!onsetSamples_.empty() && onsetSamples_.front() < samplesTaken) {
    onsetSamples_.pop_front();
    ++count;
  }
  return count;
}

void PacedSpeaker::markStretch(bool paused) {
  paused_ = paused;
  dryMark_.store(dryMark(ring_.pushedSoFar(), paused), std::memory_order_release);
}

bool PacedSpeaker::runTo(Cycles target) {
  waitAbove_ = aheadSamples_ - slackSamples_;
  while (speakerTime_ < target) {
    if (full()) {
      if (!pace_.waitForOutput()) return false;
      continue;
    }
    const Cycles step = std::min(target, timeline_.limitForSamples(aheadSamples_ - ring_.size()));
    timeline_.advanceTo(step);
    speakerTime_ = step;
  }
  return true;
}

bool PacedSpeaker::playTone(const Tone& tone) {
  if (!timeline_.started()) {
    speakerTime_ = std::max(speakerTime_, pace_.clockNow());
    timeline_.advanceTo(speakerTime_);
  }
  while (!timeline_.readyForTone()) {
    if (!runTo(timeline_.nextBoundary())) return false;
  }
  timeline_.queueTone(tone);
  return true;
}

void PacedSpeaker::silence() {
  timeline_.silence();
  // Paused before the tail goes in: the output, once it has it, runs dry at its end.
  if (!paused_) markStretch(true);
  endingSound_ = true;
  timeline_.flush();
  endingSound_ = false;
}

bool PacedSpeaker::passTime(Cycles cycles) {
  if (timeline_.started()) return runTo(speakerTime_ + cycles);  // the output's pace is the speaker's time
  const Cycles deadline = pace_.clockNow() + cycles;
  while (pace_.clockNow() < deadline) {
    if (!pace_.waitForClock(deadline)) return false;
  }
  return true;
}

bool PacedSpeaker::catchUp() {
  if (!paused_) markStretch(true);
  waitAbove_ = leadSamples_;
  while (full()) {
    if (!pace_.waitForOutput()) return false;
  }
  return true;
}

bool PacedSpeaker::dryIsGap(std::size_t position) const {
  const std::uint64_t mark = dryMark_.load(std::memory_order_acquire);
  const std::uint64_t markedAt = mark >> 1;
  // Paused: a gap only before the pause, the program having fallen behind
  // before it turned away. Sounding: anywhere past the stretch's start.
  return (mark & kPausedBit) != 0 ? position < markedAt : position > markedAt;
}

std::size_t PacedSpeaker::playOut(std::int16_t* out, std::size_t count) {
  const std::size_t taken = ring_.pop(out, count);
  if (taken > 0) inGap_ = false;
  if (taken < count && !inGap_ && dryIsGap(ring_.poppedSoFar())) {
    inGap_ = true;
    gaps_.fetch_add(1, std::memory_order_relaxed);
  }
  return taken;
}

}  // namespace cantorivelle
