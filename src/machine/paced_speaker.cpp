#include "machine/paced_speaker.h"

#include <algorithm>
#include <stdexcept>

namespace cantorivelle {

PacedSpeaker::PacedSpeaker(SpeakerPace& pace, Pacing pacing, std::uint32_t rateHz)
    : pace_(pace), leadSamples_(pacing.leadSamples), slackSamples_(pacing.slackSamples), timeline_(rateHz) {
  // The lead and a silence's tail of one step's width fit the ring, so no sample is ever dropped.
  if (leadSamples_ + BandLimitedSynth::kWidth > kRingSamples || slackSamples_ == 0 || slackSamples_ > leadSamples_) {
    throw std::invalid_argument("the speaker's lead must fit its ring and exceed its slack");
  }
  timeline_.onSamples([this](const std::int16_t* samples, std::size_t count) {
    ring_.push(samples, count);  // runTo renders no more than the lead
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

bool PacedSpeaker::runTo(Cycles target) {
  while (speakerTime_ < target) {
    if (full()) {
      if (!pace_.waitForOutput()) return false;
      continue;
    }
    const Cycles step = std::min(target, timeline_.limitForSamples(leadSamples_ - ring_.size()));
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
  timeline_.flush();
}

bool PacedSpeaker::passTime(Cycles cycles) {
  if (timeline_.started()) return runTo(speakerTime_ + cycles);  // the output's pace is the speaker's time
  const Cycles deadline = pace_.clockNow() + cycles;
  while (pace_.clockNow() < deadline) {
    if (!pace_.waitForClock(deadline)) return false;
  }
  return true;
}

}  // namespace cantorivelle
