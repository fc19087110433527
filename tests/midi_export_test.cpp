/*
 * Checks that the pitch table's reference names convert to the right MIDI note numbers, and that a
 * score without notes yields no MIDI file.
 */
#include <gtest/gtest.h>

#include "formats/midi_export.h"
#include "program/pitch_table.h"
#include "program/score_table.h"

namespace cantorivelle {
namespace {

TEST(MidiExport, ReferenceNamesGiveTheWhiteKeysFromG5DownToF2) {
  // One number for each table row, top down: 79 is G5, 41 is F2.
  const int expected[] = {79, 77, 76, 74, 72, 71, 69, 67, 65, 64, 62, 60, 59, 57, 55, 53, 52, 50, 48, 47, 45, 43, 41};
  for (std::size_t i = 0; i < kPitchTable.size(); ++i) {
    EXPECT_EQ(midiNoteOf(kPitchTable[i].referencePitch), expected[i]) << kPitchTable[i].referencePitch;
  }
}

TEST(MidiExport, AnEmptyScoreGivesNoFile) {
  ScoreTable table;
  initScoreTable(table);
  EXPECT_FALSE(encodeMidi(table).has_value());
}

}  // namespace
}  // namespace cantorivelle
