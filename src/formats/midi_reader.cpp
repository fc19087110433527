#include "formats/midi_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace cantorivelle {
namespace {

// Thrown inside the reader only; readMidiNotes turns it into its answer.
struct Refused {
  std::string reason;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool atEnd() const { return position_ == bytes_.size(); }
  std::size_t left() const { return bytes_.size() - position_; }
  std::uint8_t peek() const {
    if (atEnd()) throw Refused{"it is truncated"};
    return bytes_[position_];
  }
  std::uint8_t byte() {
    const std::uint8_t value = peek();
    ++position_;
    return value;
  }
  std::uint32_t bigEndian(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | byte();
    return value;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  std::uint32_t variableLength() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t next = byte();
      value = value << 7 | (next & 0x7F);
      if ((next & 0x80) == 0) return value;
    }
    throw Refused{"it is not a Standard MIDI File (a number longer than four bytes)"};
  }
  void skip(std::uint64_t count) {
    if (count > left()) throw Refused{"it is truncated"};
    position_ += count;
  }
  std::span<const std::uint8_t> take(std::uint64_t count) {
    if (count > left()) throw Refused{"it is truncated"};
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

bool isChunk(std::span<const std::uint8_t> id, const char* name) { return std::equal(id.begin(), id.end(), name); }

// One track's notes, each note-on paired with the next note-off of the same
// channel and key (a note-on of velocity 0 is a note-off). Meta and system
// exclusive events leave the running status as it was: some writers go on
// without a status byte after them, and the tolerant reading is the one
// other readers share.
void readTrack(std::span<const std::uint8_t> bytes, std::vector<MidiNote>& notes) {
  ByteReader track(bytes);
  std::uint64_t tick = 0;
  std::uint8_t runningStatus = 0;
  // (channel, key): the notes not yet ended, oldest first from `first`. The
  // ended ones stay behind it until the key falls silent, so that ending a
  // note costs the same however many of that key still sound.
  struct Sounding {
    std::vector<std::size_t> notes;
    std::size_t first = 0;
  };
  std::map<std::pair<int, int>, Sounding> sounding;
  while (!track.atEnd()) {
    tick += track.variableLength();
    std::uint8_t status = track.peek();
    if (status & 0x80) {
      track.byte();
    } else if (runningStatus != 0) {
      status = runningStatus;
    } else {
      throw Refused{"it is not a Standard MIDI File (data before any status byte)"};
    }
    if (status == 0xFF) {
      const std::uint8_t type = track.byte();
      track.skip(track.variableLength());
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      track.skip(track.variableLength());
      continue;
    }
    if (status >= 0xF1) throw Refused{"it is not a Standard MIDI File (a system message inside a track)"};
    runningStatus = status;
    const int kind = status >> 4;
    const int channel = status & 0x0F;
    const std::uint8_t first = track.byte();
    const bool oneDataByte = kind == 0xC || kind == 0xD;
    const std::uint8_t second = oneDataByte ? 0 : track.byte();
    if ((first | second) & 0x80) throw Refused{"it is not a Standard MIDI File (a data byte above 127)"};
    if (kind == 0x9 && second > 0) {
      sounding[{channel, first}].notes.push_back(notes.size());
      notes.push_back({tick, MidiNote::kNeverEnds, first});
    } else if (kind == 0x8 || kind == 0x9) {
      auto found = sounding.find({channel, first});
      if (found != sounding.end() && found->second.first < found->second.notes.size()) {
        Sounding& key = found->second;
        notes[key.notes[key.first++]].endTick = tick;
        if (key.first == key.notes.size()) {
          key.notes.clear();
          key.first = 0;
        }
      }
    }
  }
}

MidiNotes readFile(std::span<const std::uint8_t> bytes) {
  ByteReader file(bytes);
  if (bytes.size() < 14 || !isChunk(bytes.subspan(0, 4), "MThd")) throw Refused{"it is not a Standard MIDI File"};
  file.skip(4);
  const std::uint32_t headerLength = file.bigEndian(4);
  if (headerLength < 6) throw Refused{"it is not a Standard MIDI File (its header is too short)"};
  auto header = ByteReader(file.take(headerLength));
  const std::uint32_t format = header.bigEndian(2);
  const std::uint32_t trackCount = header.bigEndian(2);
  const std::uint32_t division = header.bigEndian(2);
  if (format == 2) throw Refused{"it is a format 2 MIDI file (independent sequences): only formats 0 and 1 hold one melody"};
  if (format > 2) throw Refused{"it is not a Standard MIDI File (format " + std::to_string(format) + ")"};
  if (division & 0x8000) throw Refused{"it is timed in SMPTE frames: only files timed in ticks a quarter note can be read"};
  if (division == 0) throw Refused{"it is not a Standard MIDI File (zero ticks a quarter note)"};

  MidiNotes result{static_cast<int>(division), {}};
  std::uint32_t tracksRead = 0;
  while (tracksRead < trackCount) {
    if (file.atEnd()) throw Refused{"it is truncated (it holds fewer tracks than its header says)"};
    const auto id = file.take(4);
    const std::uint32_t length = file.bigEndian(4);
    const auto content = file.take(length);
    if (!isChunk(id, "MTrk")) continue;  // chunks of other kinds are skipped, as readers must
    readTrack(content, result.notes);
    ++tracksRead;
  }
  std::stable_sort(result.notes.begin(), result.notes.end(), [](const MidiNote& a, const MidiNote& b) {
    return std::tie(a.startTick, a.key) < std::tie(b.startTick, b.key);
  });
  return result;
}

}  // namespace

std::variant<MidiNotes, MidiFileError> readMidiNotes(std::span<const std::uint8_t> bytes) {
  try {
    return readFile(bytes);
  } catch (const Refused& refused) {
    return MidiFileError{refused.reason};
  }
}

}  // namespace cantorivelle
