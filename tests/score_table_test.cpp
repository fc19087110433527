/*
 * Checks how a note's place on the staff turns into a row, a frequency and a length of the score
 * table. Each check fills a table with initScoreTable, passes recordNote a position, and then
 * compares either the whole table or what its accessors return. The row comes from x and the
 * system, which the stem's top identifies; the frequency comes from y relative to that system,
 * looked up in kPitchTable. A position without a row or a pitch must leave the table as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "program/pitch_table.h"
#include "program/score_table.h"

namespace cantorivelle {
namespace {

// A new table for each case keeps a note of an earlier case from satisfying or spoiling a later
// check.
ScoreTable freshTable() {
  ScoreTable table;
  initScoreTable(table);
  return table;
}

TEST(ScoreTable, StartsWithNoNotesAndEveryLengthSix) {
  const ScoreTable table = freshTable();
  // There are 121 rows: row 0 holds no note and has length 0, and notes go into rows 1 to 120.
  for (int row = 0; row <= 120; ++row) {
    EXPECT_EQ(table.cells[row][0], 0);
    EXPECT_EQ(table.frequency(row), 0);
    EXPECT_EQ(table.length(row), row == 0 ? 0 : 6) << "row " << row;
  }
}

TEST(ScoreTable, RecordNoteStoresFrequencyAndLengthInTheRowOfThePosition) {
  struct Case {
    float x, y, duration, stemTop;
    int row;
    int frequency, length;
  };
  // The row is x / 15 plus 40 for each system above: x 585 with stem top 170 gives 39 + 40 = 79.
  // The pitch offset is y less the system's shift of 140: 290 - 140 = 150, the lowest step, 87 Hz.
  // Durations 2, 1 and 0.5 become lengths 6, 3 and 2.
  const Case cases[] = {
      {15, 40, 1, 30, 1, 783, 3},      {15, 180, 1, 170, 41, 783, 3},  {15, 320, 1, 310, 81, 783, 3},
      {600, 320, 1, 310, 120, 783, 3}, {600, 40, 2, 30, 40, 783, 6},   {30, 50, 2, 30, 2, 659, 6},
      {45, 150, 0.5, 30, 3, 87, 2},    {585, 290, 1, 170, 79, 87, 3},  {300, 355, 0.5, 310, 100, 392, 2},
      {600, 235, 2, 170, 80, 261, 6},
  };
  for (const Case& c : cases) {
    ScoreTable table = freshTable();
    // Comparing whole tables also catches a write to a wrong row or to column 0, which a look at
    // the one row would miss.
    ScoreTable expected = table;
    expected.cells[c.row][1] = static_cast<std::int16_t>(c.frequency);
    expected.cells[c.row][2] = static_cast<std::int16_t>(c.length);
    recordNote(table, c.x, c.y, c.duration, c.stemTop);
    EXPECT_EQ(table, expected) << "x " << c.x << " y " << c.y << " stem top " << c.stemTop;
  }
}

TEST(ScoreTable, EveryOffsetOfEverySystemMapsToItsFrequency) {
  for (const float stemTop : {30.0f, 170.0f, 310.0f}) {
    for (const PitchEntry& pitch : kPitchTable) {
      ScoreTable table = freshTable();
      recordNote(table, 150, stemTop - 30 + static_cast<float>(pitch.offset), 1, stemTop);
      // x 150 is the tenth position, so the three systems give rows 10, 50 and 90.
      const int row = 10 + static_cast<int>(stemTop - 30) / 140 * 40;
      EXPECT_EQ(table.frequency(row), pitch.frequencyHz) << pitch.referencePitch << " stem top " << stemTop;
    }
  }
}

TEST(ScoreTable, EveryPositionOfTheEditorHasItsOwnRow) {
  std::set<int> rows;
  for (const float stemTop : {30.0f, 170.0f, 310.0f}) {
    for (int k = 1; k <= 40; ++k) {
      ScoreTable table = freshTable();
      // stemTop + 10 is offset 40, the highest step, in each system, so every position carries a
      // valid pitch.
      recordNote(table, 15.0f * k, stemTop + 10, 1, stemTop);
      for (int row = 1; row <= 120; ++row) {
        if (table.frequency(row) != 0) rows.insert(row);
      }
    }
  }
  // 3 systems of 40 positions make 120 notes; two that shared a row would leave the set smaller.
  // The lowest and highest rows then pin the range to 1 to 120.
  EXPECT_EQ(rows.size(), 120u);
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), 120);
}

TEST(ScoreTable, PositionsThatAreNoNoteWriteNothing) {
  struct Case {
    float x, y, duration, stemTop;
  };
  // The last line holds a row before the table (-600 / 15 = -40), a duration too large for a
  // 16-bit length, and NaN, which equals no offset and gives no row.
  const Case cases[] = {
      {15, 42, 1, 30},    // offset 42: between two steps
      {15, 35, 1, 30},    // above the highest step
      {15, 155, 1, 30},   // below the lowest
      {0, 40, 1, 30},     // row 0
      {615, 320, 1, 310}, // row 121
      {-600, 40, 1, 30},  {15, 40, 1e9f, 30}, {15, NAN, 1, 30}, {NAN, 40, 1, 30},
  };
  for (const Case& c : cases) {
    ScoreTable table = freshTable();
    const ScoreTable before = table;
    recordNote(table, c.x, c.y, c.duration, c.stemTop);
    EXPECT_EQ(table, before) << "x " << c.x << " y " << c.y << " duration " << c.duration;
  }
}

TEST(PitchTable, KeepsItsFrequenciesAndNames) {
  ASSERT_EQ(kPitchTable.size(), 23u);
  EXPECT_EQ(kPitchTable.front().frequencyHz, 783);
  EXPECT_STREQ(kPitchTable.front().referencePitch, "G5");
  // Seven entries are an octave, so indices 0, 7, 14 and 21 roughly halve the frequency each time.
  EXPECT_EQ(kPitchTable[7].frequencyHz, 392);
  EXPECT_EQ(kPitchTable[14].frequencyHz, 196);
  EXPECT_EQ(kPitchTable[21].frequencyHz, 97);
  EXPECT_STREQ(kPitchTable.back().referencePitch, "F2");
  for (std::size_t i = 0; i < kPitchTable.size(); ++i) EXPECT_EQ(kPitchTable[i].offset, 40 + 5 * static_cast<int>(i));
}

}  // namespace
}  // namespace cantorivelle
