#include "main/undo_history.h"

#include <stdexcept>
#include <variant>

#include "formats/melody_notes.h"
#include "formats/melody_typing.h"
#include "formats/midi_export.h"

namespace cantorivelle {

MelodyKeys keysOfMelody(const ScoreTable& table, std::size_t noteCount) {
  if (noteCount == 0) return {};
  // Through the file a reopened melody comes from, so that the run that
  // starts again is the one --open FILE --notes N would start.
  const std::optional<std::vector<std::uint8_t>> bytes = encodeMidi(table);
  if (!bytes) return {};
  const auto typed = typeMelodyFile(*bytes, static_cast<int>(noteCount));
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) {
    // Every melody the editor writes types back: anything else is a fault here.
    throw std::logic_error("the melody does not type back: " + refusal->reason);
  }
  const TypedMelody& melody = std::get<TypedMelody>(typed);
  return {melody.keys, static_cast<std::size_t>(melody.noteCount)};
}

void UndoHistory::melodyNow(const ScoreTable& table) {
  if (!takenBack_.empty() && melodyNotes(table).size() > restartedNotes_) takenBack_.clear();
}

std::optional<MelodyKeys> UndoHistory::undo(const ScoreTable& now) {
  const std::size_t notes = melodyNotes(now).size();
  if (notes == 0) return std::nullopt;
  MelodyKeys shorter = keysOfMelody(now, notes - 1);
  takenBack_.push_back(now);
  restartedNotes_ = shorter.notes;
  return shorter;
}

std::optional<MelodyKeys> UndoHistory::redo() {
  if (takenBack_.empty()) return std::nullopt;
  const ScoreTable whole = takenBack_.back();
  takenBack_.pop_back();
  MelodyKeys keys = keysOfMelody(whole, melodyNotes(whole).size());
  restartedNotes_ = keys.notes;
  return keys;
}

}  // namespace cantorivelle
