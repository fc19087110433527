/*
 * Reads the score's rows back as notes by looking each frequency up in kPitchTable; the pointers
 * returned lead into that table.
 */
#include "formats/melody_notes.h"

namespace cantorivelle {

const PitchEntry* pitchOfFrequency(int frequencyHz) {
  for (const PitchEntry& pitch : kPitchTable) {
    if (pitch.frequencyHz == frequencyHz) return &pitch;
  }
  return nullptr;
}

std::vector<MelodyNote> melodyNotes(const ScoreTable& table) {
  std::vector<MelodyNote> notes;
  for (int row = ScoreTable::kFirstNoteRow; row <= ScoreTable::kLastNoteRow; ++row) {
    const PitchEntry* pitch = pitchOfFrequency(table.frequency(row));
    // A row whose frequency is not in the table ends the melody, even if notes follow it.
    if (pitch == nullptr) break;
    notes.push_back({row, pitch, table.length(row)});
  }
  return notes;
}

}  // namespace cantorivelle
