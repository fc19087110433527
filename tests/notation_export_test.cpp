/*
 * Turns short melodies into score tables, exports them as MusicXML and checks the parsed result
 * for staves, note values, beams, ties, measures and rests. A melody is written by pitch name and
 * length; tableOf lays it into a table, and parsed exports that and reads the XML back.
 * soundingPieces then flattens the notes to strings where a whole melody is compared, while the
 * tests about measures walk the XML themselves. The helpers record a failure without ending the
 * test, so later checks may fail along with them.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <random>
#include <string>
#include <vector>

#include "formats/melody_notes.h"
#include "formats/musicxml_export.h"
#include "program/score_table.h"

namespace cantorivelle {
namespace {

struct Written {
  const char* pitch;  // reference name, "G5" to "F2"
  int lengthTicks;
};

// Notes go into consecutive rows from the first note row on, and the rows after them stay as
// initScoreTable left them. The melody's length is not checked against the table, so callers must
// keep to the rows it has.
ScoreTable tableOf(const std::vector<Written>& melody) {
  ScoreTable table;
  initScoreTable(table);
  int row = ScoreTable::kFirstNoteRow;
  for (const Written& note : melody) {
    for (const PitchEntry& entry : kPitchTable) {
      // A pitch name that matches no entry raises no error: the row keeps its initial frequency
      // and still gets its length.
      if (std::string(entry.referencePitch) == note.pitch) table.cells[row][ScoreTable::kFrequencyColumn] = entry.frequencyHz;
    }
    table.cells[row++][ScoreTable::kLengthColumn] = static_cast<std::int16_t>(note.lengthTicks);
  }
  return table;
}

// Ticks are playing lengths, not shares of a bar: the editor's tests find 6, 3 and 2 for a half, a
// quarter and an eighth. Sums over a measure must therefore count eighths instead.
constexpr int kH = kHalfNote.lengthTicks, kQ = kQuarterNote.lengthTicks, kE = kEighthNote.lengthTicks;

// When the export gives nothing, the failure is recorded and an empty document returned, so later
// queries find no nodes instead of reading missing bytes.
pugi::xml_document parsed(const ScoreTable& table) {
  const auto bytes = encodeMusicXml(table);
  EXPECT_TRUE(bytes.has_value());
  pugi::xml_document document;
  if (bytes) {
    // load_buffer parses a copy of its own, so the document stays valid after bytes is gone.
    EXPECT_TRUE(document.load_buffer(bytes->data(), bytes->size()));
  }
  return document;
}

// The sounding notes in the file's order (each measure's upper staff, then
// its lower): "G5 quarter staff 1" and so on, with "~" after a piece tied to the next.
std::vector<std::string> soundingPieces(const pugi::xml_document& document) {
  std::vector<std::string> pieces;
  for (const pugi::xpath_node& node : document.select_nodes("//note[pitch]")) {
    const pugi::xml_node note = node.node();
    std::string text = std::string(note.child("pitch").child_value("step")) + note.child("pitch").child_value("octave") +
                       " " + note.child_value("type") + (note.child("dot") ? "." : "") + " staff " +
                       note.child_value("staff");
    // Only the start of a tie is marked, so the last piece of a tied note reads like an untied
    // one.
    if (note.find_child_by_attribute("tie", "type", "start")) text += " ~";
    const pugi::xml_node beam = note.child("beam");
    if (beam) text += std::string(" ") + beam.child_value();
    pieces.push_back(text);
  }
  return pieces;
}

// All notes are quarters, so none crosses a bar line and each gives one piece. The pitches run
// from high to low, so listing the upper staff first in a measure still keeps the table's order,
// and piece i belongs to entry i.
TEST(MusicXmlExport, EachNoteStandsOnTheStaffItIsDrawnNearest) {
  std::vector<Written> melody;
  for (const PitchEntry& entry : kPitchTable) melody.push_back({entry.referencePitch, kQ});
  const auto document = parsed(tableOf(melody));
  const auto pieces = soundingPieces(document);
  ASSERT_EQ(pieces.size(), kPitchTable.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Middle C, between the staves, goes on the upper one; B3 below it on the lower.
    const bool upper = kPitchTable[i].offset <= 95;
    EXPECT_EQ(pieces[i], std::string(kPitchTable[i].referencePitch) + " quarter staff " + (upper ? "1" : "2"));
  }
  // select_node takes the first match. If there is none, pugixml's empty node gives an empty
  // string, and the comparison fails without a crash.
  EXPECT_STREQ(document.select_node("//clef[@number='1']/sign").node().child_value(), "G");
  EXPECT_STREQ(document.select_node("//clef[@number='2']/sign").node().child_value(), "F");
  EXPECT_STREQ(document.select_node("//metronome/per-minute").node().child_value(), "353");
}

// Counted in eighths, the first case has 2 + 2 + 2 = 6 before the half, which leaves 2 for this
// bar and 2 for the next. The second has 4 + 2 + 1 = 7, so the half splits into 1 and 3, and 3
// eighths are a dotted quarter. In the last case the second bar lists its upper staff's four notes
// before F3 and G3, though these were entered in between.
TEST(MusicXmlExport, ValuesBeamsAndTiesAcrossBarLines) {
  struct Case {
    const char* name;
    std::vector<Written> melody;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a half across the bar line is two tied quarters",
       {{"C5", kQ}, {"C5", kQ}, {"C5", kQ}, {"D5", kH}},
       {"C5 quarter staff 1", "C5 quarter staff 1", "C5 quarter staff 1", "D5 quarter staff 1 ~", "D5 quarter staff 1"}},
      {"a half from the last eighth of a bar is an eighth tied to a dotted quarter",
       {{"C5", kH}, {"C5", kQ}, {"C5", kE}, {"A3", kH}},
       {"C5 half staff 1", "C5 quarter staff 1", "C5 eighth staff 1", "A3 eighth staff 2 ~", "A3 quarter. staff 2"}},
      {"runs of eighths are beamed, a lone eighth keeps its flag, a bar line or a staff ends a beam",
       {{"C5", kQ}, {"D5", kE}, {"E5", kE}, {"F5", kE}, {"G5", kQ}, {"A4", kE},  // bar line
        {"B4", kE}, {"C5", kE}, {"F3", kE}, {"G3", kE}, {"A4", kQ}, {"B4", kE}},
       {"C5 quarter staff 1", "D5 eighth staff 1 begin", "E5 eighth staff 1 continue", "F5 eighth staff 1 end",
        "G5 quarter staff 1", "A4 eighth staff 1", "B4 eighth staff 1 begin", "C5 eighth staff 1 end",
        "A4 quarter staff 1", "B4 eighth staff 1", "F3 eighth staff 2 begin", "G3 eighth staff 2 end"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(soundingPieces(parsed(tableOf(c.melody))), c.pieces) << c.name;
  }
}

// Both staves' voices fill each measure alike: 4/4, or what is left of a
// system in the measure that closes it. The only meter the score holds is
// the printed 4/4 at its start. A tie joins two pieces of the same pitch and
// the systems start where the screen's do.
TEST(MusicXmlExport, MeasuresFillTheirMeterAndSystemsBreakAsOnTheScreen) {
  // The fixed seed gives the same melodies in every run, so a trial number in a failure message is
  // enough to find its melody again.
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Written> melody;
    const int count = 1 + static_cast<int>(random() % 120);
    int eighthsInSystem[kSystems] = {};
    for (int i = 0; i < count; ++i) {
      const int lengths[] = {kH, kQ, kE};
      // The editor turns an eighth into a quarter when it reaches a new system, so random lengths
      // are not used at a system's first position.
      const int length = i % kPositionsPerSystem == 0 ? kQ : lengths[random() % 3];
      melody.push_back({kPitchTable[random() % kPitchTable.size()].referencePitch, length});
      eighthsInSystem[i / kPositionsPerSystem] += noteValueOfLength(length).eighths;
    }
    const auto document = parsed(tableOf(melody));
    const auto times = document.select_nodes("//time");
    ASSERT_EQ(times.size(), 1u) << "trial " << trial;
    EXPECT_STREQ(times.first().node().child_value("beats"), "4");
    EXPECT_STREQ(times.first().node().child_value("beat-type"), "4");
    EXPECT_FALSE(times.first().node().attribute("print-object"));
    int measureIndex = 0, system = 0, eighthsSoFar = 0;
    // Kept outside the measure loop because a tie may lead over a bar line. Staves count from 1,
    // so element 0 stays unused.
    std::string tiedPitch[3];  // by staff: the pitch a tie leads on to
    for (const pugi::xpath_node& measureNode : document.select_nodes("//measure")) {
      const pugi::xml_node measure = measureNode.node();
      // The mark closes the system before it, so that system's sum is checked before the count
      // starts again. A mark on the very first measure would fail here, with 0 eighths against at
      // least 2.
      if (measure.child("print").attribute("new-system")) {
        EXPECT_EQ(eighthsSoFar, eighthsInSystem[system]) << "trial " << trial;
        ++system;
        eighthsSoFar = 0;
      }
      int voiceEighths[3] = {0, 0, 0};
      for (const pugi::xml_node note : measure.children("note")) {
        // Rests are counted too, before the next line skips them, since a voice must fill its
        // measure with notes and rests together. One unit of duration is an eighth.
        voiceEighths[std::stoi(note.child_value("voice"))] += std::stoi(note.child_value("duration"));
        if (!note.child("pitch")) continue;
        const std::string pitch = std::string(note.child("pitch").child_value("step")) + note.child("pitch").child_value("octave");
        std::string& tied = tiedPitch[std::stoi(note.child_value("staff"))];
        const bool stops = note.find_child_by_attribute("tie", "type", "stop");
        // Checked both ways: a stop needs an open tie on its staff, and an open tie needs a stop
        // at the staff's next sounding note. A middle piece has both marks, so the stop is
        // compared before the start replaces the pitch.
        EXPECT_EQ(stops, !tied.empty());
        if (stops) {
          EXPECT_EQ(pitch, tied);
        }
        tied = note.find_child_by_attribute("tie", "type", "start") ? pitch : "";
      }
      const int measureEighths = voiceEighths[1];
      EXPECT_EQ(voiceEighths[2], measureEighths) << "trial " << trial << " measure " << measureIndex + 1;
      // The backup must return by exactly the first voice's length, or the second voice would not
      // begin at the start of the measure.
      EXPECT_EQ(std::stoi(measure.child("backup").child_value("duration")), measureEighths);
      eighthsSoFar += measureEighths;
      // A system of 13 eighths gives a full measure and then one of 5. The short one is accepted
      // only where the running sum reaches the system's total.
      if (measureEighths != 8) {
        EXPECT_LT(measureEighths, 8);
        EXPECT_EQ(eighthsSoFar, eighthsInSystem[system]) << "a short measure closes its system";
      }
      ++measureIndex;
    }
    // The last note's index decides the system: with 40 positions, 40 notes end in system 0 and 41
    // in system 1. No mark follows the last system, so its sum is checked here.
    EXPECT_EQ(system, (count - 1) / kPositionsPerSystem);
    EXPECT_EQ(eighthsSoFar, eighthsInSystem[system]);
    EXPECT_TRUE(tiedPitch[1].empty() && tiedPitch[2].empty());
  }
}

// Where a staff has no note in a measure it shows a whole-measure rest;
// where it has some, the other staff's notes stand against rests that are
// not printed.
TEST(MusicXmlExport, AStaffWithoutNotesInAMeasureShowsItsRest) {
  // Bar 1 on the upper staff only, bar 2 on both, bar 3 (a half, the end) on the lower only.
  const auto document = parsed(tableOf({{"C5", kH}, {"D5", kH}, {"E5", kH}, {"A3", kH}, {"B3", kH}}));
  // By measure, then staff. The halves fill 4 eighths each: C5 and D5 make bar 1, E5 and A3 share
  // bar 2, and B3 alone leaves bar 3 with 4.
  const char* expected[][2] = {{"pitches", "rest of 8"}, {"pitches and hidden rests", "pitches and hidden rests"},
                               {"rest of 4", "pitches"}};
  int index = 0;
  for (const pugi::xpath_node& measureNode : document.select_nodes("//measure")) {
    // Stops before a fourth measure would read past the end of expected.
    ASSERT_LT(index, 3);
    for (int staff = 1; staff <= 2; ++staff) {
      bool pitches = false, hiddenRests = false;
      std::string measureRest;
      for (const pugi::xml_node note : measureNode.node().children("note")) {
        if (std::stoi(note.child_value("staff")) != staff) continue;
        pitches |= bool(note.child("pitch"));
        hiddenRests |= note.attribute("print-object").value() == std::string("no");
        if (note.child("rest").attribute("measure")) measureRest = std::string("rest of ") + note.child_value("duration");
      }
      // A whole-measure rest wins over everything else, so a staff showing one beside pitches
      // fails where pitches are expected. "nothing" is never expected, so a staff left without
      // pitch or measure rest fails as well.
      const std::string seen = !measureRest.empty() ? measureRest
                               : !pitches           ? "nothing"
                               : hiddenRests        ? "pitches and hidden rests"
                                                    : "pitches";
      EXPECT_EQ(seen, expected[index][staff - 1]) << "measure " << index + 1 << ", staff " << staff;
    }
    ++index;
  }
  // Without this, a document with too few measures, or none, would pass.
  EXPECT_EQ(index, 3);
}

TEST(MusicXmlExport, AnEmptyScoreGivesNoFile) {
  ScoreTable table;
  initScoreTable(table);
  EXPECT_FALSE(encodeMusicXml(table).has_value());
}

}  // namespace
}  // namespace cantorivelle
