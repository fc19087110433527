// Whole runs composed as every host composes them, on the simulated machine,
// with a script that types keys, presses MIDI keys and asks for undo and redo
// between the editor's key reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "main/composed_run.h"
#include "main/midi_keys.h"
#include "main/run_transcript.h"
#include "program/score_table.h"
#include "support.h"

namespace cantorivelle {
namespace {

// A type of its own, so that the Step variant can tell a MIDI note number from typed text and edit
// commands.
struct MidiPress {
  int note;
};
using Step = std::variant<std::string, EditCommand, MidiPress>;

// Places the run on the simulated host, passes edit commands from the script to the run and counts
// how often the run starts again.
class ScriptSite final : public RunSite {
 public:
  Host& host() override { return host_; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { host_.onSamples(std::move(consumer)); }
  void finishSound() override { host_.flushSamples(); }
  // The exchange empties the slot, so a command is handed over once; left in place, it would be
  // returned again at the next call.
  std::optional<EditCommand> takeEditCommand() override { return std::exchange(command, std::nullopt); }
  void startingAgain() override { ++restarts; }
  SimHost& sim() { return host_; }

  // Holds one command at most: setting another before it is taken replaces the first.
  std::optional<EditCommand> command;
  int restarts = 0;

 private:
  SimHost host_;
};

// Writes no files and takes no sound; it copies the state handed to complete, so that a test can
// examine it after the run.
class KeptState final : public RunFiles {
 public:
  SpeakerTimeline::SampleConsumer sampleConsumer() override { return nullptr; }
  bool keepsScreen() const override { return false; }
  bool complete(const DisplayServices&, const ProgramState& state, const ConsoleFont*) override {
    final = state;
    return true;
  }
  ProgramState final;
};

// Keeps the texts in the order they arrive and drops their kind, so the tests compare wording and
// order only.
class CollectedNotices final : public Notices {
 public:
  void notice(const std::string& text, NoticeKind) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// One step of the script each time the editor asks for a key and nothing is typed ahead.
class Script final : public RunWatcher {
 public:
  Script(std::vector<Step> steps, ScriptSite& site, MidiKeys* midi)
      : steps_(steps.begin(), steps.end()), site_(site), midi_(midi) {}
  // keyAsked receives only a const display, so the one that can type ahead is kept here. It must
  // be set before the first typed step, as io_ is null until then.
  void runStarting(DisplayServices& io) override { io_ = &io; }
  void keyAsked(const DisplayServices& io, const ProgramState&) override {
    // A step waits until the keys typed before it have been read, which keeps commands and MIDI
    // presses in their place among the keys. Outside graphics mode the script holds back, so its
    // steps reach the editor and not the text screens.
    if (io.typedAheadLeft() > 0 || io.mode() != DisplayMode::graphics || steps_.empty()) return;
    // A copy, because pop_front destroys the element that front refers to.
    const Step step = steps_.front();
    steps_.pop_front();
    if (const auto* key = std::get_if<std::string>(&step)) io_->typeAhead({*key});
    if (const auto* command = std::get_if<EditCommand>(&step)) site_.command = *command;
    // Needs a MidiKeys object whenever the script holds a MidiPress; run() passes one each time.
    if (const auto* press = std::get_if<MidiPress>(&step)) midi_->pressed(press->note);
    // A key that types nothing, so that the run goes on to the next step.
    if (!std::holds_alternative<std::string>(step)) site_.sim().schedulePress(site_.sim().now(), "");
  }

 private:
  std::deque<Step> steps_;
  ScriptSite& site_;
  MidiKeys* midi_;
  DisplayServices* io_ = nullptr;
};

// Copies of what a run left behind, since the site, files and notices they come from end with
// run().
struct Outcome {
  ProgramState state;
  std::vector<std::string> notices;
  std::vector<std::string> transcript;
  int restarts = 0;
};

// Makes one step of each character, so "2 c" becomes three steps and an undo can be placed between
// any two keys. It splits by bytes, so it suits one-byte keys only.
std::vector<Step> keys(const std::string& text) {
  std::vector<Step> steps;
  for (const char key : text) steps.emplace_back(std::string(1, key));
  return steps;
}

// Joins scripts in reading order; the left one is taken by value, so kUndo and kRedo stay
// unchanged when they stand first.
std::vector<Step> operator+(std::vector<Step> first, const std::vector<Step>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Composes and performs one whole run. The plan refers to the local objects, so they must outlive
// runComposed. Transcript lines go into the outcome as they come, while the state, notices and
// restart count are copied once the run is over. A status other than 0 fails the test, yet the
// outcome is still returned.
Outcome run(const std::vector<Step>& steps) {
  ScriptSite site;
  KeptState files;
  Outcome outcome;
  CollectedNotices notices;
  RunTranscript transcript([&](const std::string& line) { outcome.transcript.push_back(line); });
  // MidiKeys reports in two places: the notices and, through this callback, the transcript.
  MidiKeys midi(notices, [&](const std::string& line) { transcript.say(line); });
  Script script(steps, site, &midi);
  RunPlan plan{site, files, notices, {&transcript, &script, &midi}, {}, nullptr};
  EXPECT_EQ(runComposed(plan), 0);
  outcome.state = files.final;
  outcome.notices = notices.lines;
  outcome.restarts = site.restarts;
  return outcome;
}

// One-step lists rather than bare commands, so that they join with keys() by +.
const std::vector<Step> kUndo{EditCommand::undo};
const std::vector<Step> kRedo{EditCommand::redo};

TEST(ComposedRun, UndoAndRedoLeaveTheMelodyOfTheKeysWithoutTheNotesTakenBack) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string sameAs;  // the keys of a run that never took anything back
  };
  // Traced for the second case: "2 2 c 2 " fixes four notes, the two undos take back the fourth
  // and the third, and the redo restores the third. "8 " then fixes a new fourth note, which gives
  // the melody of "2 2 c 8 ".
  const std::vector<Case> cases = {
      // The box stays where the note taken back was, at the pitch and value of the note before, as reopening leaves it.
      {"an undo takes the last note back", keys("2 22b ") + kUndo + keys("8 "), "2 8 "},
      {"two undos, then a redo", keys("2 2 c 2 ") + kUndo + kUndo + kRedo + keys("8 "), "2 2 c 8 "},
      {"undo, redo: as before", keys("22 n 8c ") + kUndo + kRedo + keys(" "), "22 n 8c  "},
      {"a note fixed after an undo ends what redo can bring back", keys("2 8 ") + kUndo + keys("22 ") + kRedo, "2 22 "},
      {"an undo with no note does nothing", kUndo + keys("2 "), "2 "},
      {"undo down to no note, then back", keys("b ") + kUndo + kRedo + keys("2 "), "b 2 "},
  };
  for (const Case& each : cases) {
    const Outcome taken = run(each.steps);
    const Outcome straight = run(keys(each.sameAs));
    // Equal tables alone would miss a box left in the wrong place after an undo at the end, so the
    // cursor is compared too.
    EXPECT_EQ(taken.state.scoreTable, straight.state.scoreTable) << each.what;
    EXPECT_EQ(taken.state.cursor.x, straight.state.cursor.x) << each.what;
    EXPECT_EQ(taken.state.cursor.y, straight.state.cursor.y) << each.what;
  }
}

TEST(ComposedRun, UndoAndRedoSayWhenTheyHaveNothingToDo) {
  // The first undo finds no note, and the first redo finds none taken back. The next undo and redo
  // each change the melody and start the run again, hence 2 restarts; the last redo has nothing
  // left and gives the third notice.
  const Outcome outcome = run(kUndo + keys("2 ") + kRedo + kUndo + kRedo + kRedo);
  EXPECT_EQ(outcome.restarts, 2);
  EXPECT_EQ(outcome.notices,
            (std::vector<std::string>{"undo: no note is fixed yet", "redo: no note was taken back",
                                      "redo: no note was taken back"}));
}

TEST(ComposedRun, AWhiteMidiKeyFixesItsNoteAsTheKeysWould) {
  // C4 from the top of the first system (G5) is eleven steps down, E3 five
  // more; then, as half notes chosen by b, G5 and F2, the ends of the range.
  const Outcome midi = run(std::vector<Step>{MidiPress{60}, MidiPress{52}} + keys("b") +
                           std::vector<Step>{MidiPress{79}, MidiPress{41}});
  // The 16 steps up undo the 11 and 5 down and reach the top of the band again; 22 steps are its
  // whole height, 110 pixels at 5 a step.
  const Outcome typed = run(keys(std::string(11, '2') + " " + std::string(5, '2') + " b" + std::string(16, '8') +
                                 " " + std::string(22, '2') + " "));
  EXPECT_EQ(midi.state.scoreTable, typed.state.scoreTable);
  EXPECT_TRUE(midi.notices.empty());
}

TEST(ComposedRun, ABlackOrOutOfRangeMidiKeyLeavesTheBoxAndSaysSo) {
  // The box stands one step down when the three refused keys arrive, and the space fixes it there,
  // so a refused key that moved it or fixed a note would change the table.
  const Outcome outcome = run(keys("2") + std::vector<Step>{MidiPress{61}, MidiPress{40}, MidiPress{84}} + keys(" "));
  const Outcome typed = run(keys("2 "));
  EXPECT_EQ(outcome.state.scoreTable, typed.state.scoreTable);
  EXPECT_EQ(outcome.notices, (std::vector<std::string>{
                                 "MIDI key C#4 is a black key: the note box stays",
                                 "MIDI key E2 is outside the staves (F2 to G5): the note box stays",
                                 "MIDI key C6 is outside the staves (F2 to G5): the note box stays",
                             }));
  // The transcript names the keys in French with octave numbers one lower than the notices: C#4 is
  // "do dièse 3" and E2 is "mi 1".
  const std::vector<std::string>& lines = outcome.transcript;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "do dièse 3, touche noire : la note reste"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "mi 1, hors des portées : la note reste"), lines.end());
}

TEST(ComposedRun, TheTranscriptTellsTheEditorAndTheUndo) {
  // Key 77 is F5, where the box already stands after the 2, so "note fixée" follows the change to
  // an eighth with no line for a move.
  const Outcome outcome = run(keys("2 c") + std::vector<Step>{MidiPress{77}} + kUndo + kRedo + keys("s"));
  // Drops the title and instruction lines. If "éditeur" were never said, the list would be empty
  // and the comparison would fail.
  const std::vector<std::string> fromEditor(
      std::find(outcome.transcript.begin(), outcome.transcript.end(), "éditeur"), outcome.transcript.end());
  EXPECT_EQ(fromEditor, (std::vector<std::string>{
                            "éditeur",
                            "sol 4, noire, note 1 sur 120",
                            "fa 4, noire, note 1 sur 120",
                            "note fixée",
                            "fa 4, noire, note 2 sur 120",
                            "fa 4, croche, note 2 sur 120",
                            "note fixée",
                            "fa 4, croche, note 3 sur 120",
                            "note retirée, 1 note écrite",
                            "fa 4, noire, note 2 sur 120",  // as reopening one note leaves it
                            "note rétablie, 2 notes écrites",
                            "fa 4, croche, note 3 sur 120",
                            "note 1 sur 2, fa 4",
                            "note 2 sur 2, fa 4",
                            "fin",
                        }));
}

// What a screen reader says, and a braille display shows, for a short
// melody from the title screen to the end: each line written as it comes.
TEST(ComposedRun, TheProgramDescribesAHeadlessRunOnStandardOutput) {
  // The keys fix three notes, a quarter, an eighth and a half, and s plays them, which brings the
  // "note 1 sur 3" lines.
  const auto result = testing::runCommand(testing::programPath() + " --headless --describe", "2 2c 8b s");
  ASSERT_EQ(result.status, 0) << result.err;
  // The whole output is compared, so an extra or missing line fails. The leading spaces of the
  // screen text are gone, and each run of dots has become a single "…".
  EXPECT_EQ(result.out,
            "C A N T O R I V E L L E\n"
            "Programme écrit par l'équipe Cantorivelle\n"
            "Copyright (c) 2026. Tous droits réservés.\n"
            "Veuillez attendre …\n"
            "Ajouter une note … ESPACE.\n"
            "Monter d'un ton … Pavé num. 8.\n"
            "Baisser d'un ton … Pavé num. 2.\n"
            "Terminer la musique … Touche S\n"
            "Quitter Cantorivelle … Touch Q\n"
            "Veuillez attendre …\n"
            "éditeur\n"
            "sol 4, noire, note 1 sur 120\n"
            "fa 4, noire, note 1 sur 120\n"
            "note fixée\n"
            "fa 4, noire, note 2 sur 120\n"
            "mi 4, noire, note 2 sur 120\n"
            "mi 4, croche, note 2 sur 120\n"
            "note fixée\n"
            "mi 4, croche, note 3 sur 120\n"
            "fa 4, croche, note 3 sur 120\n"
            "fa 4, blanche, note 3 sur 120\n"
            "note fixée\n"
            "fa 4, blanche, note 4 sur 120\n"
            "note 1 sur 3, fa 4\n"
            "note 2 sur 3, mi 4\n"
            "note 3 sur 3, fa 4\n"
            "fin\n");
}

}  // namespace
}  // namespace cantorivelle
