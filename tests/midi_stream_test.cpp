// The bytes of a raw MIDI device read into key presses and releases.
#include <gtest/gtest.h>

#include <vector>

#include "formats/midi_stream.h"

namespace cantorivelle {
namespace {

using Kind = MidiKeyEvent::Kind;
constexpr Kind kOn = Kind::pressed;
constexpr Kind kOff = Kind::released;

// One stream and the events it must give, in order; an empty list means that its bytes are
// consumed silently.
struct StreamCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::vector<MidiKeyEvent> events;
};

// An event lists kind, channel, key and velocity. The channel is the low half of the status byte,
// counted from 0, so 0x9F gives 15. Where a case ends in a plain note-on, that note shows that the
// reader has recovered from what came before.
const StreamCase kCases[] = {
    {"a note-on", {0x90, 60, 100}, {{kOn, 0, 60, 100}}},
    {"a note-off", {0x80, 60, 64}, {{kOff, 0, 60, 64}}},
    {"velocity 0 releases", {0x90, 60, 0}, {{kOff, 0, 60, 0}}},
    {"the channel", {0x9F, 41, 1}, {{kOn, 15, 41, 1}}},
    {"running status", {0x90, 60, 100, 62, 90, 60, 0}, {{kOn, 0, 60, 100}, {kOn, 0, 62, 90}, {kOff, 0, 60, 0}}},
    {"real-time inside a message", {0x90, 0xF8, 60, 0xFE, 100}, {{kOn, 0, 60, 100}}},
    {"real-time keeps running status", {0x90, 60, 100, 0xF8, 0xFA, 62, 100}, {{kOn, 0, 60, 100}, {kOn, 0, 62, 100}}},
    {"a system-exclusive message's data", {0xF0, 0x7E, 60, 100, 0xF7}, {}},
    {"no running status after system-exclusive", {0x90, 60, 100, 0xF0, 1, 0xF7, 62, 100}, {{kOn, 0, 60, 100}}},
    {"real-time inside system-exclusive", {0xF0, 1, 0xF8, 2, 0xF7, 0x90, 60, 100}, {{kOn, 0, 60, 100}}},
    {"a status byte ends system-exclusive", {0xF0, 1, 2, 0x90, 60, 100}, {{kOn, 0, 60, 100}}},
    {"system common cancels running status", {0x90, 60, 100, 0xF3, 1, 62, 100}, {{kOn, 0, 60, 100}}},
    {"song position takes two bytes", {0xF2, 60, 100, 0x90, 62, 100}, {{kOn, 0, 62, 100}}},
    {"a one-byte message and its running status", {0xC0, 5, 6, 0x90, 60, 100}, {{kOn, 0, 60, 100}}},
    {"other two-byte messages", {0xB0, 64, 127, 0xE0, 0, 64, 0xA0, 60, 10}, {}},
    {"data without a status", {60, 100, 62}, {}},
    {"a message cut short by another", {0x90, 60, 0x80, 62, 0}, {{kOff, 0, 62, 0}}},
    {"a tune request ends a message", {0x90, 60, 0xF6, 100}, {}},
};

TEST(MidiStream, ReadsEachCase) {
  for (const StreamCase& each : kCases) {
    // Each case needs a new reader, because running status and half-read messages carry over from
    // byte to byte.
    MidiStreamReader reader;
    std::vector<MidiKeyEvent> events;
    for (const std::uint8_t byte : each.bytes) {
      // A byte completes at most one event; most bytes give none.
      if (const auto event = reader.read(byte)) events.push_back(*event);
    }
    // Comparing whole lists also catches events that should not have come.
    EXPECT_EQ(events, each.events) << each.what;
  }
}

}  // namespace
}  // namespace cantorivelle
