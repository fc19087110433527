#include "invariants.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "files/bounded_file.h"
#include "files/font_file.h"
#include "formats/melody_link.h"
#include "formats/melody_typing.h"
#include "formats/midi_export.h"
#include "hosts/sim/sim_host.h"
#include "machine/display_services.h"
#include "program/note_editor.h"
#include "program/pitch_table.h"
#include "program/program_state.h"
#include "program/run_sequence.h"
#include "program/score_rules.h"
#include "program/score_table.h"

namespace cantorivelle {
namespace {

[[noreturn]] void violated(const char* what) { throw InvariantViolation(what); }

// Every frequency a row may hold: 0 (no note) or one of the pitch table.
const std::array<bool, 1024>& allowedFrequencies() {
  static const auto allowed = [] {
    std::array<bool, 1024> table{};
    table[0] = true;
    for (const PitchEntry& pitch : kPitchTable) table[pitch.frequencyHz] = true;
    return table;
  }();
  return allowed;
}

// The table is looked at before every key, so it is read as plain words: a
// memcmp, or a bounds-checked access per row, would cost more under the
// sanitizers than the key itself.
constexpr int kColumns = 3;
static_assert(sizeof(ScoreTable::cells) == sizeof(std::int16_t) * ScoreTable::kRows * kColumns);

__attribute__((no_sanitize("address", "undefined"))) const std::int16_t* wordsOf(const ScoreTable& table) {
  return &table.cells[0][0];
}

__attribute__((no_sanitize("address", "undefined"))) bool changed(const ScoreTable& before, const ScoreTable& after) {
  const std::int16_t* a = wordsOf(before);
  const std::int16_t* b = wordsOf(after);
  int difference = 0;
  for (int i = 0; i < ScoreTable::kRows * kColumns; ++i) difference |= a[i] ^ b[i];
  return difference != 0;
}

// The simulated machine, looking at the state before each key it hands over.
class CheckingHost final : public Host {
 public:
  CheckingHost(SimHost& machine, const ProgramState& state) : machine_(machine), state_(state) {
    initScoreTable(seen_);
  }
  Cycles now() override { return machine_.now(); }
  void waitForKeyPress(Cycles deadline) override { machine_.waitForKeyPress(deadline); }
  std::optional<std::string> readKey() override {
    checkCursor(state_);
    if (changed(seen_, state_.scoreTable)) {
      checkChangedRows(seen_, state_.scoreTable);
      seen_ = state_.scoreTable;
    }
    return machine_.readKey();
  }
  void playTone(const Tone& tone) override { machine_.playTone(tone); }
  void silenceSpeaker() override { machine_.silenceSpeaker(); }
  void passTime(Cycles cycles) override { machine_.passTime(cycles); }
  void displayChanged() override {}

 private:
  SimHost& machine_;
  const ProgramState& state_;
  ScoreTable seen_;  // the table as the last check saw it
};

// One input's whole run: the keys, the machine, the state and the display.
struct Run {
  ByteInput keys;
  SimHost machine{&keys};
  ProgramState state;
  CheckingHost host{machine, state};
  DisplayServices io{host};

  explicit Run(std::string input) : keys(ByteInput::fromText(std::move(input))) {}
};

}  // namespace

void checkCursor(const ProgramState& state) {
  const NoteCursor& c = state.cursor;
  const float k = c.x / kPositionWidth;
  if (!(k >= 1 && k <= kPositionsPerSystem && k == static_cast<int>(k))) violated("x = 15 k, k = 1 .. 40");
  bool onSystem = false;
  for (int system = 0; system < kSystems; ++system) {
    onSystem |= c.stemTop == kFirstStemTop + static_cast<float>(system) * kSystemHeight;
  }
  if (!onSystem) violated("stem top of a system");
  if (c.yMin != c.stemTop + kBandTopBelowStemTop || c.yMax != c.stemTop + kBandBottomBelowStemTop) {
    violated("the band of the system");
  }
  if (!(c.y >= c.yMin && c.y <= c.yMax)) violated("y within its band");
  const float steps = (c.y - c.stemTop) / kStepPixels;
  if (steps != static_cast<int>(steps)) violated("y on a step");
  if (!isNoteValue(state.duration)) violated("a note value");
}

// Only note rows change, and only to a note: row 0 and column 0 stay 0.
__attribute__((no_sanitize("address", "undefined"))) void checkChangedRows(const ScoreTable& before,
                                                                           const ScoreTable& after) {
  const std::int16_t* const wasRows = wordsOf(before);
  const std::int16_t* const isRows = wordsOf(after);
  for (int row = 0; row < ScoreTable::kRows; ++row) {
    const std::int16_t* was = wasRows + row * kColumns;
    const std::int16_t* is = isRows + row * kColumns;
    if (was[0] == is[0] && was[1] == is[1] && was[2] == is[2]) continue;
    if (row < ScoreTable::kFirstNoteRow) violated("row 0 untouched");
    if (is[0] != 0) violated("column 0 untouched");
    const int frequency = is[ScoreTable::kFrequencyColumn];
    if (frequency <= 0 || frequency >= 1024 || !allowedFrequencies()[frequency]) violated("a frequency of the pitch table");
    const int length = is[ScoreTable::kLengthColumn];
    if (!isNoteLength(length)) violated("a note length");
  }
}

void runProgramChecked(const std::uint8_t* data, std::size_t size) {
  // Made afresh for each input, but in static storage: with the framebuffer
  // on the stack, every throw that ends a run would have the sanitizer clear
  // the stack's shadow memory that far down. Freed before the fuzzer looks
  // for leaks.
  static std::optional<Run> run;
  struct FreedAtEnd {
    ~FreedAtEnd() { run.reset(); }
  } freedAtEnd;
  run.emplace(std::string(reinterpret_cast<const char*>(data), size));
  ProgramState& state = run->state;
  if (runToEnd(state, run->io) != 0) violated("a normal end");
  checkCursor(state);
  ScoreTable start;
  initScoreTable(start);
  checkChangedRows(start, state.scoreTable);
}

void readFontChecked(const std::uint8_t* data, std::size_t size) {
  std::optional<ConsoleFont> font;
  try {
    font = consoleFontFromFileBytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const InputError&) {
    return;  // refused, with a reason: all a bad file may get
  } catch (const FontError&) {
    return;
  }
  for (const std::uint8_t row : font->glyph(0)) {
    if (row != 0) violated("byte 0 shows as a blank cell");
  }
}

namespace {

// Types the melody's keys into the editor, from an empty score, until they run out.
ProgramState typedIntoTheEditor(const TypedMelody& melody) {
  SimHost machine;  // no input: once the typed keys run out, the editor's next read ends the run
  DisplayServices io(machine);
  io.enterGraphicsMode();
  ProgramState state;
  initScoreTable(state.scoreTable);
  io.typeAhead(melody.keys);
  exitStatusOf([&] { runEditor(state, io); });
  if (io.typedAheadLeft() != 0) violated("every typed key is read");
  return state;
}

// What every reader of melodies keeps to: a refusal says why; an accepted
// melody holds 1 to 120 notes, and the score it types, written again and
// read by `readOwn`, types the same keys. The melody read again; none
// after a refusal.
template <typename ReadOwn>
std::optional<TypedMelody> checkTypedMelody(const std::variant<TypedMelody, MelodyRefusal>& typed, ReadOwn readOwn,
                                            const char* sameKeys) {
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) {
    if (refusal->reason.empty()) violated("a refusal says why");
    return std::nullopt;
  }
  const TypedMelody& melody = std::get<TypedMelody>(typed);
  if (melody.noteCount < 1 || melody.noteCount > kScorePositions) violated("1 to 120 notes");
  auto again = readOwn(typedIntoTheEditor(melody).scoreTable);
  auto* reread = std::get_if<TypedMelody>(&again);
  if (reread == nullptr || reread->keys != melody.keys) violated(sameKeys);
  return std::move(*reread);
}

}  // namespace

void typeLinkChecked(const std::uint8_t* data, std::size_t size) {
  checkTypedMelody(typeMelodyLink(std::string_view(reinterpret_cast<const char*>(data), size)),
                   [](const ScoreTable& score) { return typeMelodyLink(encodeMelodyLink(score)); },
                   "the typed score's own link types the same keys");
}

void typeMelodyChecked(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::optional<int> noteLimit = data[0] ? std::optional<int>(data[0]) : std::nullopt;
  const std::optional<TypedMelody> reread = checkTypedMelody(
      typeMelodyFile(std::span(data + 1, size - 1), noteLimit),
      [](const ScoreTable& score) {
        const auto file = encodeMidi(score);
        if (!file) violated("the typed keys fix notes");
        return typeMelodyFile(*file, std::nullopt);
      },
      "the typed score's own file types the same keys");
  if (reread && reread->droppedRestTicks != 0) violated("the typed score's own file starts at its first note");
}

}  // namespace cantorivelle

