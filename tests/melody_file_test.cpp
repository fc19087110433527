/*
 * Builds Standard MIDI Files byte by byte and checks which keystrokes the program types for them,
 * or why it refuses them. Fixtures start as lists of sounded notes, which trackOf turns into timed
 * track events and fileOf wraps in a header and track chunks. Some tests hand those bytes straight
 * to typeMelodyFile through keysOf. Others save them to a fresh folder and run the program on
 * them, checking its exit status, its messages and the files it leaves behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/melody_typing.h"
#include "support.h"

namespace cantorivelle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small writer of Standard MIDI Files, for fixtures other programs could have written.
struct Sounded {
  int key;
  std::uint32_t start, end;  // ticks; end 0: no note-off at all
};

// Writes a number as MIDI delta times are written: seven bits a byte, highest group first, the top
// bit set on all but the last byte. 480 is 3 * 128 + 96, so it becomes 0x83 0x60. The loop runs at
// least once, so 0 still gives its one byte.
void putVariableLength(Bytes& out, std::uint32_t value) {
  Bytes reversed;
  do {
    reversed.push_back(static_cast<std::uint8_t>(value & 0x7F));
    value >>= 7;
  } while (value);
  for (std::size_t i = reversed.size(); i-- > 0;) out.push_back(static_cast<std::uint8_t>(reversed[i] | (i ? 0x80 : 0)));
}

// With the defaults a track has full status bytes, real note-offs, no meta events and its end
// right after the last event.
struct TrackOptions {
  bool runningStatusAndZeroVelocity = false;  // note-offs as note-ons of velocity 0, status bytes left out
  std::vector<std::pair<std::uint32_t, Bytes>> metaEvents;  // at a tick: FF, type, length, data
  std::uint32_t endOfTrack = 0;                             // a later end of track leaves a rest after the last note
};

// Turns notes with absolute ticks into the bytes of a track, without its chunk header. The events
// are gathered in any order, sorted by time, then written with the ticks since the event before.
Bytes trackOf(const std::vector<Sounded>& notes, const TrackOptions& options = {}) {
  // At one tick, meta events (0) come before releases (1) and releases before presses (2). Without
  // this a key repeated at the very tick of its release would be struck while still sounding.
  std::vector<std::tuple<std::uint32_t, int, Bytes>> events;  // tick, order (offs first), bytes
  for (const auto& [tick, bytes] : options.metaEvents) events.emplace_back(tick, 0, bytes);
  for (const Sounded& note : notes) {
    const auto key = static_cast<std::uint8_t>(note.key);
    events.emplace_back(note.start, 2, Bytes{0x90, key, 90});
    if (note.end) {
      events.emplace_back(note.end, 1, options.runningStatusAndZeroVelocity ? Bytes{0x90, key, 0} : Bytes{0x80, key, 64});
    }
  }
  // Only tick and order are compared, and the sort is stable, so the notes of a chord stay in the
  // order the test listed them. The refusal messages number notes, which makes that order matter.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  Bytes track;
  std::uint32_t now = 0;
  std::uint8_t status = 0;
  for (const auto& [tick, order, bytes] : events) {
    putVariableLength(track, tick - now);
    now = tick;
    // With the option on, releases are 0x90 as well, so after the first note every note event
    // drops its status byte. A meta event keeps its 0xFF.
    const bool sameStatus = options.runningStatusAndZeroVelocity && bytes[0] == status && bytes[0] != 0xFF;
    track.insert(track.end(), bytes.begin() + (sameStatus ? 1 : 0), bytes.end());
    if (bytes[0] != 0xFF) status = bytes[0];  // a meta event leaves the running status, as some writers have it
  }
  // The larger of the two ticks is taken because the subtraction is unsigned: an endOfTrack of 0
  // must give a delta of 0, not wrap around.
  putVariableLength(track, std::max(options.endOfTrack, now) - now);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  return track;
}

// The header is a length of 6 followed by three 16-bit numbers, high byte first; a division of 480
// is 0x01 0xE0. Format and track count fill just their low bytes, so both must stay below 256.
Bytes fileOf(int format, int division, const std::vector<Bytes>& tracks) {
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0,
                static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
                static_cast<std::uint8_t>(division)};
  for (const Bytes& track : tracks) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk's length takes four bytes, high byte first, and covers the end of track event too.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

// Notes one after another, each `eighths` long, at 480 ticks a quarter.
std::vector<Sounded> legato(const std::vector<std::pair<int, int>>& keysAndEighths, std::uint32_t eighthTicks = 240) {
  std::vector<Sounded> notes;
  // The running start tick: each note ends exactly where the next begins. For kMelody the first
  // half note runs from 0 to 960 and the eighth after it from 960 to 1200.
  std::uint32_t at = 0;
  for (const auto& [key, eighths] : keysAndEighths) {
    notes.push_back({key, at, at + eighths * eighthTicks});
    at += eighths * eighthTicks;
  }
  return notes;
}

// Moves a melody later, which puts a rest before its first note. The notes must have a real end,
// since an end of 0 stands for a missing note-off and would become one here.
std::vector<Sounded> shifted(std::vector<Sounded> notes, std::uint32_t ticks) {
  for (Sounded& note : notes) {
    note.start += ticks;
    note.end += ticks;
  }
  return notes;
}

// A run of equal quarter notes, two eighths each, to be passed to legato; the default key 72 is
// C5.
std::vector<std::pair<int, int>> quarters(int count, int key = 72) { return std::vector<std::pair<int, int>>(count, {key, 2}); }

// A set-tempo event: three data bytes giving 0x0297C6, or 169926, microseconds a quarter note.
const Bytes kTempo = {0xFF, 0x51, 0x03, 0x02, 0x97, 0xC6};
// A time signature of 4/4; the second number is the power of two of the lower figure, so 2 means
// quarters.
const Bytes kMeter = {0xFF, 0x58, 0x04, 4, 2, 24, 8};

// A half G5, an eighth F5 straight after it, an eighth E5, a quarter B3 on
// the lower staff, a half A3, then the eighths C4 and D4 after it.
const std::vector<std::pair<int, int>> kMelody = {{79, 4}, {77, 1}, {76, 1}, {59, 2}, {57, 4}, {60, 1}, {62, 1}};
// A space enters a note, '2' steps down the staff and '8' up, starting from G5. From E5 to B3 is
// ten steps, hence the ten '2's. The value keys appear only where the value changes: "b" for a
// half, "n" back to a quarter, "nc" from a half to an eighth.
const std::string kMelodyKeys = "b 2nc 2 2222222222n 2b 88nc 8 ";

// Reads a whole file unchanged. A file that cannot be opened gives an empty string rather than an
// error.
std::string contents(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Joins the typed keys into one string that a test can compare. A refusal becomes text as well, so
// a failed comparison shows its reason and a test may also expect it.
std::string keysOf(const Bytes& file, std::optional<int> noteLimit = std::nullopt) {
  const auto typed = typeMelodyFile(file, noteLimit);
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) return "refused: " + refusal->reason;
  std::string keys;
  for (const std::string& key : std::get<TypedMelody>(typed).keys) keys += key;
  return keys;
}

// The variants differ in timing by a tick, in tracks, encoding, resolution or leading rest, and
// none of that may reach the keys.
TEST(MelodyFile, OtherWritersOfTheSameMelodyTypeTheSameKeys) {
  std::vector<Sounded> early = legato(kMelody), late = legato(kMelody), overlapping = legato(kMelody);
  for (Sounded& note : early) note.end -= 1;  // as MuseScore writes them
  for (std::size_t i = 1; i < late.size(); ++i) late[i].start += 1;
  // The last note is left alone, having no next note to overlap.
  for (std::size_t i = 0; i + 1 < overlapping.size(); ++i) overlapping[i].end += 1;
  std::vector<Sounded> upper, lower;
  // Splits at middle C, which sends B3 and A3 to the lower staff's track; the reader has to merge
  // the two tracks by time to get the melody back.
  for (const Sounded& note : early) (note.key >= 60 ? upper : lower).push_back(note);
  // The melody ends at tick 3360, being 14 eighths of 240, while this track goes on to 7680. The
  // second tempo comes at 1920, one 4/4 bar in, so it falls among the notes.
  TrackOptions meterAndTempos{false, {{0, kMeter}, {0, kTempo}, {1920, {0xFF, 0x51, 0x03, 0x03, 0x75, 0x02}}}, 7680};
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"format 0, each note ending where the next starts", fileOf(0, 480, {trackOf(legato(kMelody))})},
      {"format 1: tempo and meter on a track of their own, the staves on two more, notes a tick short, the last "
       "bar filled with a rest",
       fileOf(1, 480, {trackOf({}, meterAndTempos), trackOf(upper), trackOf(lower, {false, {}, 7680})})},
      {"notes starting a tick late", fileOf(0, 480, {trackOf(late)})},
      {"notes overlapping the next by a tick", fileOf(0, 480, {trackOf(overlapping)})},
      {"running status, note-ons of velocity 0 as note-offs", fileOf(0, 480, {trackOf(legato(kMelody), {true, {}, 0})})},
      {"running status going on after meta events", fileOf(0, 480, {trackOf(legato(kMelody), {true, {{960, kTempo}, {1200, kMeter}}, 0})})},
      {"96 ticks a quarter note", fileOf(0, 96, {trackOf(legato(kMelody, 48))})},
      {"two bars of rest before the first note", fileOf(0, 480, {trackOf(shifted(legato(kMelody), 3840))})},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(c.file), kMelodyKeys) << c.name;
}

// A key struck again before its release: each release ends the oldest note
// of that key still sounding, also once all of them have ended and it is
// struck anew.
TEST(MelodyFile, AKeyStruckAgainBeforeItsReleaseEndsItsOldestNoteFirst) {
  // The second C5 starts at 480 and the first is released at 481. Ending the newest note there
  // would leave the second a single tick long and stretch the first to 961.
  const std::vector<Sounded> struckAgain = {{72, 0, 481}, {72, 480, 961}, {72, 960, 1440}, {72, 1440, 1920}};
  const std::string expected = keysOf(fileOf(0, 480, {trackOf(legato(quarters(4)))}));
  // Without this check, two identical refusals would pass for two identical melodies.
  ASSERT_EQ(expected.rfind("refused", 0), std::string::npos) << expected;
  EXPECT_EQ(keysOf(fileOf(0, 480, {trackOf(struckAgain)})), expected);
  EXPECT_EQ(keysOf(fileOf(0, 480, {trackOf(struckAgain, {true, {}, 0})})), expected) << "running status";
}

// The rest the editor cannot write before the first note, as the notice
// names it: to the nearest eighth when a writer starts the note a tick late.
TEST(MelodyFile, ARestBeforeTheFirstNoteIsMeasuredInQuarters) {
  // 3841 ticks are 8.002 quarters and read as 8, but 160 ticks stay 0.333, being too far from an
  // eighth. At 97 ticks a quarter an eighth is 48.5 ticks, so both 48 and 49 must read as 0.5.
  const struct {
    int division;
    std::uint32_t firstStart;
    std::string rest;  // "" when there is none to speak of
  } cases[] = {
      {480, 3841, "8"}, {480, 240, "0.5"}, {480, 160, "0.333"}, {480, 20, ""}, {96, 1, ""}, {97, 49, "0.5"}, {97, 48, "0.5"},
  };
  for (const auto& c : cases) {
    // The halving rounds down, so at 97 ticks a quarter the notes last 96 ticks, one short, and
    // must still be accepted.
    const Bytes file = fileOf(0, c.division, {trackOf(shifted(legato(quarters(2), c.division / 2), c.firstStart))});
    const auto typed = typeMelodyFile(file, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<TypedMelody>(typed)) << c.firstStart;
    const TypedMelody& melody = std::get<TypedMelody>(typed);
    // A rest too small to mention leaves droppedRestTicks at zero or below, and then no text is
    // asked for.
    EXPECT_EQ(melody.droppedRestTicks > 0 ? droppedRestText(melody) : "", c.rest) << c.division << " " << c.firstStart;
  }
}

TEST(MelodyFile, ARestBeforeTheFirstNoteIsDroppedWithANotice) {
  const std::string folder = testing::freshFolder("leading-rest");
  auto write = [&](const std::string& name, const Bytes& file) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
  };
  const std::string plain = write("plain.mid", fileOf(0, 480, {trackOf(legato(kMelody))}));
  // 1440 ticks at 480 a quarter are the 3 quarter notes the notice must name.
  const std::string rested = write("rested.mid", fileOf(0, 480, {trackOf(shifted(legato(kMelody), 1440))}));
  auto reopen = [&](const std::string& path, const std::string& output) {
    return testing::runCommand(testing::programPath() + " --headless --open '" + path + "' --midi '" + output + "'", "s");
  };
  const auto fromPlain = reopen(plain, folder + "/plain-again.mid");
  const auto fromRested = reopen(rested, folder + "/rested-again.mid");
  EXPECT_EQ(fromPlain.status, 0) << fromPlain.err;
  // A melody that starts at once must bring no notice at all.
  EXPECT_EQ(fromPlain.err, "");
  EXPECT_EQ(fromRested.status, 0) << fromRested.err;
  EXPECT_EQ(fromRested.err, "cantorivelle: --open " + rested +
                                ": the rest of 3 quarter notes before the first note is dropped: the melody starts at its "
                                "first note\n");
  // Apart from the notice the rest leaves no trace: both exports are the same byte for byte.
  EXPECT_EQ(contents(folder + "/plain-again.mid"), contents(folder + "/rested-again.mid"));
}

TEST(MelodyFile, NotesReadsOnlyTheFirstNotes) {
  std::vector<Sounded> melody = legato(kMelody);
  // The added E4 shares the last note's start and end, and being listed last it counts as note 8.
  melody.push_back({64, melody.back().start, melody.back().end});  // a chord on the last note
  const Bytes file = fileOf(0, 480, {trackOf(melody)});
  // A limit of 3 yields the keys up to E5 and nothing of what follows.
  EXPECT_EQ(keysOf(file, 3), "b 2nc 2 ");
  EXPECT_EQ(keysOf(file, 7), kMelodyKeys) << "the chord comes after note 7";
  // Once the limit takes in the chord it is refused. Its place is the 13 eighths before the last
  // note, or 6.5 quarters.
  EXPECT_EQ(keysOf(file, 8).substr(0, 32), "refused: note 8 (at 6.5 quarter ");
  const Bytes full = fileOf(0, 480, {trackOf(legato(quarters(150)))});
  // C5 lies four steps below G5 and a quarter needs no value key, so four moves and 120 spaces are
  // all. The 30 notes beyond the limit must not cause the refusal that 121 notes get without one.
  EXPECT_EQ(keysOf(full, 120), "2222" + std::string(120, ' ')) << "--notes 120 opens 120 notes of a longer melody";
}

// Files the program refuses at its start: exit status 1, the file and its
// first note that does not fit named, and every output file left as it was.
TEST(MelodyFile, FilesThatDoNotFitAreRefusedBeforeAnythingRuns) {
  const std::string folder = testing::freshFolder("refusals");
  Bytes truncated = fileOf(0, 480, {trackOf(legato(kMelody))});
  // The nine bytes are the last note-off with its two-byte delta, five in all, and the four of the
  // end of track. The chunk's length still promises them.
  truncated.resize(truncated.size() - 9);
  // Puts one note after position - 1 quarters of C5, so it is note number `position` and starts at
  // position - 1 quarters.
  auto withNoteAt = [](int position, int key, int eighths) {
    auto notes = quarters(position - 1);
    notes.push_back({key, eighths});
    return fileOf(0, 480, {trackOf(legato(notes))});
  };
  // The messages are compared as beginnings, so some stop before the full text. The overlap of 60
  // ticks is an eighth of a quarter note, well past the single tick forgiven elsewhere.
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"not MIDI", Bytes{'M', 'T', 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'},
       "it is not a Standard MIDI File"},
      {"truncated", truncated, "it is truncated"},
      {"SMPTE timing", fileOf(0, 0xE728, {trackOf(legato(kMelody))}), "it is timed in SMPTE frames"},
      {"format 2", fileOf(2, 480, {trackOf(legato(kMelody))}), "it is a format 2 MIDI file"},
      {"a chord", fileOf(0, 480, {trackOf({{72, 0, 480}, {76, 0, 480}})}),
       "note 2 (at 0 quarter notes, E5) does not fit: it starts while note 1 sounds"},
      {"overlapping notes", fileOf(0, 480, {trackOf({{72, 0, 540}, {74, 480, 960}})}),
       "note 2 (at 1 quarter notes, D5) does not fit: it starts while note 1 sounds"},
      {"a pitch outside the table", withNoteAt(5, 73, 2),
       "note 5 (at 4 quarter notes, C#5) does not fit: its pitch is none of the staff's"},
      {"a pitch below the staves", withNoteAt(2, 40, 2), "note 2 (at 1 quarter notes, E2) does not fit"},
      {"a dotted quarter", withNoteAt(3, 72, 3), "note 3 (at 2 quarter notes, C5) does not fit: it lasts 1.5 quarter notes"},
      {"a triplet eighth", fileOf(0, 480, {trackOf({{72, 0, 480}, {74, 480, 640}, {76, 640, 800}})}),
       "note 2 (at 1 quarter notes, D5) does not fit: it lasts 0.333 quarter notes"},
      {"an eighth at the first position", fileOf(0, 480, {trackOf(legato({{72, 1}, {72, 1}}))}),
       "note 1 (at 0 quarter notes, C5) does not fit: an eighth cannot be typed at the first position"},
      {"an eighth at the first position of the second system", withNoteAt(41, 72, 1),
       "note 41 (at 40 quarter notes, C5) does not fit: an eighth cannot be typed at the first position"},
      {"more than 120 notes", fileOf(0, 480, {trackOf(legato(quarters(121)))}),
       "note 121 (at 120 quarter notes, C5) does not fit: the score holds 120 notes"},
      {"a rest between notes", fileOf(0, 480, {trackOf({{72, 0, 480}, {74, 960, 1440}})}),
       "note 1 (at 0 quarter notes, C5) does not fit: a rest follows it"},
      {"a note that never ends", fileOf(0, 480, {trackOf({{72, 0, 480}, {74, 480, 0}})}),
       "note 2 (at 1 quarter notes, D5) does not fit: it never ends"},
      {"no note at all", fileOf(1, 480, {trackOf({}, {false, {{0, kTempo}}, 0})}), "it holds no note"},
  };
  // Both outputs exist beforehand, so a refusal that came after opening them for writing would
  // show as lost text.
  const std::string midiPath = folder + "/kept.mid", wavPath = folder + "/kept.wav";
  std::ofstream(midiPath) << "an earlier melody";
  std::ofstream(wavPath) << "an earlier sound";
  auto expectRefused = [&](const std::string& name, const std::string& path, const std::string& message) {
    // The keys would enter a note and play it, so a run that was not refused would have something
    // to write.
    const auto result = testing::runCommand(testing::programPath() + " --headless --open '" + path + "' --midi '" + midiPath +
                                       "' --wav '" + wavPath + "'",
                                   "b s");
    EXPECT_EQ(result.status, 1) << name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(result.err.rfind("cantorivelle: --open " + path + ": " + message, 0), 0u) << name << ": " << result.err;
    EXPECT_EQ(contents(midiPath), "an earlier melody") << name;
    EXPECT_EQ(contents(wavPath), "an earlier sound") << name;
  };
  // Numbers the case files and, after the loop, holds how many there are for the count of the
  // folder's files at the end.
  int index = 0;
  for (const auto& c : cases) {
    const std::string path = folder + "/case" + std::to_string(++index) + ".mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                static_cast<std::streamsize>(c.file.size()));
    expectRefused(c.name, path, c.message);
  }
  // What is no file to read at all: standard input, which carries the keys; a FIFO, which would block.
  expectRefused("standard input", "-", "standard input carries the keys");
  // These two names lead to standard input without being "-", so comparing the argument's text
  // alone would not catch them.
  expectRefused("standard input by another name", "/dev/stdin", "standard input carries the keys");
  expectRefused("standard input by its descriptor", "/proc/self/fd/0", "standard input carries the keys");
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  expectRefused("a FIFO", fifo, "it is a FIFO, not a regular file");
  expectRefused("a missing file", folder + "/missing.mid", "No such file or directory");
  const std::string huge = folder + "/huge.mid";
  // The temporary stream creates the empty file, and the comma then passes on its path. Resizing
  // gives 2 MiB, twice the limit, without writing any data.
  std::filesystem::resize_file((std::ofstream(huge), huge), 2 << 20);
  expectRefused("a file far larger than a melody", huge, "it is larger than 1 MiB");
  // The cases, the two kept files, the FIFO and the large file: nothing else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), index + 4) << "no file was added";
}

// Wrong options end with status 2, unlike the 1 of a file that is refused. The message must name
// --notes even where --open is given, so the count is checked before m.mid is missed.
TEST(MelodyFile, NotesNeedsOpenAndAtLeastOne) {
  for (const char* options : {"--notes 3", "--open m.mid --notes 0", "--open m.mid --notes -2", "--open m.mid --notes x"}) {
    const auto result = testing::runCommand(testing::programPath() + " --headless " + options);
    EXPECT_EQ(result.status, 2) << options;
    EXPECT_NE(result.err.find("--notes"), std::string::npos) << options << ": " << result.err;
  }
}

}  // namespace
}  // namespace cantorivelle
