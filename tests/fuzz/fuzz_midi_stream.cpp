// Feeds arbitrary bytes to the reader of a MIDI keyboard's stream: every key
// event it gives is in range, a press has a velocity, and real-time bytes
// slipped in anywhere change nothing.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "formats/midi_stream.h"

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cantorivelle::MidiKeyEvent;
  cantorivelle::MidiStreamReader plain;
  cantorivelle::MidiStreamReader withClock;
  std::vector<MidiKeyEvent> events;
  std::vector<MidiKeyEvent> eventsWithClock;
  for (std::size_t i = 0; i < size; ++i) {
    if (const auto event = plain.read(data[i])) {
      check(event->channel >= 0 && event->channel < 16, "channel in range");
      check(event->note >= 0 && event->note < 128 && event->velocity >= 0 && event->velocity < 128, "data bytes");
      check(event->kind == MidiKeyEvent::Kind::released || event->velocity > 0, "a press has a velocity");
      events.push_back(*event);
    }
    // A clock byte (or another real-time byte, by the input) after every byte.
    for (const std::uint8_t byte : {data[i], static_cast<std::uint8_t>(0xF8 | (data[i] & 0x07))}) {
      if (const auto event = withClock.read(byte)) eventsWithClock.push_back(*event);
    }
  }
  check(events == eventsWithClock, "real-time bytes change nothing");
  return 0;
}
