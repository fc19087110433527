/*
 * Drives the note editor with strings of keys and checks the cursor, the score table and the
 * pixels they leave. EditorRun plays its whole string in the constructor, so a test builds one and
 * looks at the result. Two tests go other ways: one types into the whole program and reads its
 * screenshot, the other sends random bytes through CheckingHost, which checks the cursor between
 * keys. The expected numbers share one grid: positions 15 pixels apart from x = 15, heights in
 * steps of 5, systems 140 lines apart.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "program/program_state.h"
#include "machine/display_services.h"
#include "hosts/sim/sim_host.h"
#include "program/note_editor.h"
#include "program/score_table.h"
#include "program/staff_drawing.h"
#include "fuzz/invariants.h"
#include "support.h"

namespace cantorivelle {
namespace {

// The editor on the simulated machine, fed `keys` as redirected input.
struct EditorRun {
  ProgramState state;
  std::optional<EditorOutcome> outcome;  // none: the keys ran out first
  Framebuffer screen;

  explicit EditorRun(const std::string& keys) {
    ByteInput input = ByteInput::fromText(keys);
    SimHost host(&input);
    DisplayServices io(host);
    // Has to be set before the editor runs, because a run whose keys give out is looked at through
    // the final screen kept here.
    io.keepFinalScreen(true);
    io.enterGraphicsMode();
    initScoreTable(state.scoreTable);
    drawStaves(io);
    // A status means the program ended inside runEditor. The assignment then never happened, so
    // outcome stays empty.
    const bool ended = exitStatusOf([&] { outcome = runEditor(state, io); }).has_value();
    screen = ended ? io.finalScreen()->graphics : io.graphics();
  }
  std::uint8_t at(int x, int y) const { return screen.pixel(x, y); }
  // Counts rows with a frequency, which a note gets when it is fixed; the note still under the
  // cursor does not count.
  int fixedNotes() const {
    int count = 0;
    for (int row = 1; row <= 120; ++row) count += state.scoreTable.frequency(row) != 0;
    return count;
  }
};

using testing::repeat;

// Each case runs twice, with and without the ignored keys, and the two runs must end alike. This
// needs no expected picture, only that the extra keys add nothing.
TEST(NoteEditor, KeysThatCannotActChangeNothingOnTheScreen) {
  struct Case {
    const char* what;
    std::string before;
    std::string ignored;
  };
  // The band runs from y = 40 to 150 in steps of 5, so 22 presses of 2 reach its bottom. The last
  // string holds zero bytes, so its length is given: nine characters and the closing zero.
  const Case cases[] = {
      {"8 at the top of the band", "", "8"},
      {"2 at the bottom of the band", repeat("2", 22), "2"},
      {"8 at the top, half note", "b", "8"},
      {"c on the first position", "", "c"},
      {"c on a half note", " b", "c"},
      {"c on an eighth note", " c", "c"},
      {"S and Q in upper case", "2", "SQ"},
      {"other keys and extended keys", "2", std::string("xZ9\0H\0P\r\x1B", 10)},
  };
  for (const Case& c : cases) {
    const EditorRun before(c.before);
    const EditorRun after(c.before + c.ignored);
    EXPECT_EQ(after.screen.pixels(), before.screen.pixels()) << c.what;
    EXPECT_EQ(after.state.duration, before.state.duration) << c.what;
    EXPECT_EQ(after.state.cursor.y, before.state.cursor.y) << c.what;
  }
}

TEST(NoteEditor, TheBoxMovesInStepsWithinItsBand) {
  EXPECT_EQ(EditorRun("22").state.cursor.y, 50);
  EXPECT_EQ(EditorRun("228").state.cursor.y, 45);
  EXPECT_EQ(EditorRun(repeat("2", 40)).state.cursor.y, 150);
  EXPECT_EQ(EditorRun(repeat("2", 40) + repeat("8", 40)).state.cursor.y, 40);
  const EditorRun hollow("b22");
  EXPECT_EQ(hollow.state.cursor.y, 50);
  // The box's corner is at (15, 50), so this point lies inside it, and the next check reads its
  // edge.
  EXPECT_EQ(hollow.at(20, 55), 0) << "a half note moves as a hollow box";
  EXPECT_EQ(hollow.at(15, 50), 15);
}

TEST(NoteEditor, AnEighthNoteBeamsToTheNoteBeforeUntilAnotherValue) {
  const EditorRun beamed(" c");
  EXPECT_EQ(beamed.state.duration, 0.5f);
  // A stem stands 10 to the right of its note's x, so the beam joins the stems of the notes at 15
  // and 30, from 25 to 40 on the line of the stem tops.
  for (int x = 25; x <= 40; ++x) EXPECT_EQ(beamed.at(x, 30), 15) << x;
  EXPECT_EQ(beamed.at(24, 30), 0);
  EXPECT_EQ(beamed.at(41, 30), 0);
  EXPECT_EQ(beamed.at(35, 45), 15) << "the box stays filled";

  const EditorRun run(" c  ");  // two eighth notes fixed, a third beamed on
  for (int x = 25; x <= 70; ++x) EXPECT_EQ(run.at(x, 30), 15) << x;
  EXPECT_EQ(run.state.duration, 0.5f);

  for (const char* value : {"n", "b", "N", "B"}) {
    const EditorRun ended(std::string(" c  ") + value);
    // The current note is at 60, with its stem at 70, and the one before has its stem at 55. Only
    // that last stretch goes; the beam between the fixed notes stays.
    for (int x = 25; x <= 54; ++x) EXPECT_EQ(ended.at(x, 30), 15) << value << " at " << x;
    for (int x = 55; x <= 70; ++x) EXPECT_EQ(ended.at(x, 30), 0) << value << " erases the current segment, " << x;
  }
}

// Going back to b after n shows that a half note clears the filling the quarter left. Durations
// count in quarters: 2, 1 and 0.5.
TEST(NoteEditor, ValueKeysRedrawTheBox) {
  const EditorRun run("bnb");
  EXPECT_EQ(run.state.duration, 2);
  EXPECT_EQ(run.at(15, 40), 15);
  EXPECT_EQ(run.at(20, 45), 0) << "hollow";
  EXPECT_EQ(EditorRun("bn").at(20, 45), 15);
  EXPECT_EQ(EditorRun("B").state.duration, 2);
  EXPECT_EQ(EditorRun("bN").state.duration, 1);
}

TEST(NoteEditor, FixingMovesOnAlongTheSystemAndToTheNext) {
  // 39 spaces lead to x = 15 + 39 * 15 = 600, and 12 steps down to y = 40 + 60 = 100. The last
  // space fixes that note and moves to the next system at the same height, 100 + 140 = 240.
  const EditorRun row(repeat(" ", 39) + repeat("2", 12) + " ");
  EXPECT_EQ(row.state.cursor.x, 15);
  EXPECT_EQ(row.state.cursor.y, 240);
  EXPECT_EQ(row.state.cursor.stemTop, 170);
  EXPECT_EQ(row.state.cursor.yMin, 180);
  EXPECT_EQ(row.state.cursor.yMax, 290);
  EXPECT_EQ(row.state.scoreTable.frequency(40), 246) << "x = 600, offset 100: B3";
  EXPECT_EQ(row.at(20, 245), 15) << "a filled box at x = 15, y = 240";

  // Appended, not "b" + std::string: gcc 12 at -O3 takes that for an overlapping copy (-Wrestrict).
  std::string halfKeys = "b";
  halfKeys += repeat(" ", 40);
  const EditorRun half(halfKeys);
  EXPECT_EQ(half.state.cursor.stemTop, 170);
  EXPECT_EQ(half.state.duration, 2);
  EXPECT_EQ(half.at(15, 180), 15);
  EXPECT_EQ(half.at(20, 185), 0) << "the half note starts the next system hollow";

  // The first space fixes a quarter and the other 39 fix eighths, so row 40 still has an eighth's
  // length while the cursor has already become a quarter.
  const EditorRun eighth(" c" + repeat(" ", 39));
  EXPECT_EQ(eighth.state.cursor.stemTop, 170);
  EXPECT_EQ(eighth.state.duration, 1) << "an eighth note becomes a quarter at a new system";
  EXPECT_EQ(eighth.state.scoreTable.length(40), 2);
  EXPECT_EQ(eighth.at(15, 170), 0) << "no beam into the new system";
}

TEST(NoteEditor, PlayAndQuitLeaveTheCurrentNoteUnfixed) {
  const EditorRun play("2s");
  EXPECT_EQ(play.outcome, EditorOutcome::play);
  EXPECT_EQ(play.fixedNotes(), 0);
  // The stem would stand at x = 25, and y = 44 is just above the box moved to 45. It is drawn only
  // when a note is fixed.
  EXPECT_EQ(play.at(25, 44), 0) << "no stem";
  const EditorRun quit(" 2q");
  EXPECT_EQ(quit.outcome, EditorOutcome::quit);
  EXPECT_EQ(quit.fixedNotes(), 1);
  EXPECT_EQ(quit.state.scoreTable.frequency(2), 0);
  EXPECT_FALSE(EditorRun("2 ").outcome.has_value()) << "the end of input ends the program";
}

TEST(NoteEditor, TheRoadOfOneNote) {
  const EditorRun run("22b s");
  EXPECT_EQ(run.outcome, EditorOutcome::play);
  EXPECT_EQ(run.state.scoreTable.frequency(1), 659);
  EXPECT_EQ(run.state.scoreTable.length(1), 6);
  EXPECT_EQ(run.fixedNotes(), 1);
  // The next note takes over height and value from the fixed one, so a hollow box waits at the
  // next position.
  EXPECT_EQ(run.state.cursor.x, 30);
  EXPECT_EQ(run.state.cursor.y, 50);
  EXPECT_EQ(run.at(30, 50), 15);
  EXPECT_EQ(run.at(35, 55), 0) << "a hollow box at x = 30";
  for (int y = 30; y <= 60; ++y) EXPECT_EQ(run.at(25, y), 15) << "the stem of the first note, y " << y;
}

TEST(NoteEditor, AFullScoreOf120NotesEndsWithPlay) {
  // The 120th space ends the editor by itself. The outcome is play although a q follows, so that
  // key is never acted on, and the cursor stays at the last position.
  const EditorRun run(repeat(" ", 120) + "q");
  EXPECT_EQ(run.outcome, EditorOutcome::play);
  EXPECT_EQ(run.fixedNotes(), 120);
  for (int row = 1; row <= 120; ++row) {
    EXPECT_EQ(run.state.scoreTable.frequency(row), 783);
    EXPECT_EQ(run.state.scoreTable.length(row), 3);
  }
  EXPECT_EQ(run.state.cursor.x, 600);
  EXPECT_EQ(run.state.cursor.stemTop, 310);
}

TEST(NoteEditor, AFullScoreTypedOnStandardInputFillsAllThreeSystems) {
  const std::string folder = testing::freshFolder("full-score");
  const auto result = testing::runCommand(testing::programPath() + " --headless --screenshot '" + folder + "/s.png'",
                                          std::string(120, ' '));
  EXPECT_EQ(result.status, 0) << result.err;
  const ScreenImage image = testing::readPng(folder + "/s.png");
  // The picture is 640 pixels wide and stored row by row; the editor's color 15 comes out as
  // white.
  auto white = [&](int x, int y) { return image.pixels[y * 640 + x] == 0xFFFFFF; };
  for (const int stemTop : {30, 170, 310}) {
    for (int k = 1; k <= 40; ++k) {
      const int x = 15 * k;
      // The box begins 10 below the stem top and is 10 wide, so this is its middle. The next check
      // reads the stem just below its top.
      ASSERT_TRUE(white(x + 5, stemTop + 15)) << "box of note " << k << " under stem top " << stemTop;
      ASSERT_TRUE(white(x + 10, stemTop + 1)) << "stem of note " << k << " under stem top " << stemTop;
    }
  }
}

// Feeds bytes as keys and checks the cursor's invariants before every read.
class CheckingHost final : public testing::StubHost {
 public:
  // Only a reference to the state is kept, so each check sees the editor's latest changes. The
  // state must outlive the host.
  CheckingHost(std::string keys, const ProgramState& state) : keys_(std::move(keys)), state_(state) {}
  std::optional<std::string> readKey() override {
    // Comes before the test for the end of the keys, so the effect of the last key is checked too
    // if the editor asks for another.
    checkCursor(state_);
    if (position_ == keys_.size()) return std::nullopt;
    return std::string(1, keys_[position_++]);
  }

 private:
  std::string keys_;
  std::size_t position_ = 0;
  const ProgramState& state_;
};

TEST(NoteEditor, AnyByteStreamKeepsTheInvariantsAndWritesOnlyNoteRows) {
  std::mt19937 random(20261222);
  // The length is given because of the zero byte inside. 2, 8 and the space stand twice, so moving
  // and fixing come up more often than the keys that end the run.
  const std::string alphabet("2288 bnc BNCsqSQ\0x", 18);
  ScoreTable start;
  initScoreTable(start);
  for (int stream = 0; stream < 3000; ++stream) {
    std::string keys(random() % 600, '\0');
    for (char& key : keys) {
      // Half the streams are arbitrary bytes, half lean on the editor's own keys.
      key = stream % 2 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    ProgramState state;
    CheckingHost host(keys, state);
    DisplayServices io(host);
    io.enterGraphicsMode();
    state.scoreTable = start;
    try {
      // An editor that returns gives no status, which counts as 0 here, so both ways of ending
      // pass, and only a nonzero exit fails.
      ASSERT_EQ(exitStatusOf([&] { runEditor(state, io); }).value_or(0), 0);
      // After a key that ends the editor there is no further read, so the host has not checked its
      // effect.
      checkCursor(state);
      checkChangedRows(start, state.scoreTable);
    } catch (const InvariantViolation& violation) {
      FAIL() << "stream " << stream << ": " << violation.what();
    }
  }
}

}  // namespace
}  // namespace cantorivelle
