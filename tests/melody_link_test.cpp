/*
 * Checks the short text form of a melody in both directions. A link is typed into keys, the keys
 * are run through the real editor on a stub host, and the score table that results is encoded
 * again and must give the same link. Other tests compare a link's keys with those of equal MIDI
 * notes, and pin the reasons given for malformed links.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "formats/melody_link.h"
#include "machine/display_services.h"
#include "program/note_editor.h"
#include "program/program_state.h"
#include "program/score_table.h"
#include "program/staff_drawing.h"
#include "stub_host.h"
#include "support.h"

namespace cantorivelle {
namespace {

// The table the editor holds once `keys` are typed, then "s".
ScoreTable editedTable(const std::vector<std::string>& keys) {
  // All keys are queued before the editor runs, and the closing "s" makes it return with the play
  // outcome; the table is then copied out of the state.
  testing::StubHost host;
  DisplayServices io(host);
  io.typeAhead(keys);
  io.typeAhead({"s"});
  io.enterGraphicsMode();
  ProgramState state;
  initScoreTable(state.scoreTable);
  drawStaves(io);
  EXPECT_EQ(runEditor(state, io), EditorOutcome::play);
  return state.scoreTable;
}

TEST(MelodyLink, ALinkTypesTheMelodyItWasMadeFrom) {
  const std::string cases[] = {
      "m1:A",                              // the top of the staves, where the box starts
      "m1:W",                              // the bottom
      "m1:EGbIcHGnA",                      // every value, changed before a note
      "m1:" + testing::repeat("ABCDEFGHIJKLMNOPQRSTUVW", 5).substr(0, 120),  // a full score, over three systems
  };
  for (const std::string& link : cases) {
    const auto typed = typeMelodyLink(link);
    // The refusal's reason is read only when the assertion fails; on a typed melody that std::get
    // would throw.
    ASSERT_TRUE(std::holds_alternative<TypedMelody>(typed)) << link << ": " << std::get<MelodyRefusal>(typed).reason;
    EXPECT_EQ(encodeMelodyLink(editedTable(std::get<TypedMelody>(typed).keys)), link);
  }
}

TEST(MelodyLink, LettersArePitchesFromG5DownAndValuesAreTheEditorsKeys) {
  // C5 and A4 as quarters, then F4 as a half.
  const MidiNotes notes{480, {{0, 480, 72}, {480, 960, 69}, {960, 1920, 65}}};
  const auto fromLink = typeMelodyLink("m1:EGbI");
  const auto fromNotes = typeMelody(notes, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<TypedMelody>(fromLink));
  EXPECT_EQ(std::get<TypedMelody>(fromLink).keys, std::get<TypedMelody>(fromNotes).keys);
}

// A table fresh from initScoreTable encodes to a link that typeMelodyLink itself refuses, as it
// holds no note.
TEST(MelodyLink, AnEmptyScoreIsThePrefixAlone) {
  ScoreTable table;
  initScoreTable(table);
  EXPECT_EQ(encodeMelodyLink(table), "m1:");
}

TEST(MelodyLink, MalformedLinksAreRefusedWithTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "it does not begin with \"m1:\""},
      {"m2:AB", "it does not begin with \"m1:\""},
      {"m1:", "it holds no note"},
      // Letters count from the first after the prefix, a character each, value letters included.
      {"m1:AbX", "letter 3 after \"m1:\", 'X', is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:A%20", "letter 2 after \"m1:\", '%', is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:a", "letter 1 after \"m1:\", 'a', is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:A\u00e9B\u00e9", "letter 2 after \"m1:\", '\u00e9', is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:\u266aX", "letter 1 after \"m1:\", '\u266a', is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:AB C", "letter 3 after \"m1:\", a space, is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:A\tB", "letter 2 after \"m1:\", U+0009, is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:AB\xC3", "letter 3 after \"m1:\", the byte 0xC3 (not UTF-8), is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:A\xE9" "B", "letter 2 after \"m1:\", the byte 0xE9 (not UTF-8), is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"},
      {"m1:" + std::string(121, 'A'), "note 121 (at 120 quarter notes, G5) does not fit: the score holds 120 notes"},
  };
  // The whole reason is compared, so the letter's number, the way it is shown and the list of
  // allowed letters are all fixed here.
  for (const auto& [link, reason] : cases) {
    const auto typed = typeMelodyLink(link);
    ASSERT_TRUE(std::holds_alternative<MelodyRefusal>(typed)) << link;
    EXPECT_EQ(std::get<MelodyRefusal>(typed).reason, reason) << link;
  }
}

}  // namespace
}  // namespace cantorivelle
