#pragma once
// One run of the program, composed the same way on every host: the machine's
// services over the host, the keys typed ahead, the watchers that keep or
// report the melody, and the run's files, completed once it has ended.
//
// Each host gives only what differs (RunSite): how it waits and where its
// keys come from (its Host), how its sound is finished, and what it does
// as the run ends. Where the files go is a RunFiles: the safe writer for
// the program, the downloads for the page. Messages go to a Notices.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/host.h"
#include "machine/speaker_timeline.h"
#include "main/notices.h"
#include "main/undo_history.h"
#include "program/program_state.h"

namespace cantorivelle {

// Undo and redo, keys the old program never reads, as the user is told of
// them: the README's table of keys, --help and the page's line of keys are
// made from it.
struct EditKeyHelp {
  std::string_view named;    // how the key is named in full
  std::string_view does;     // what it does, in full
  std::string_view shown;    // the key's short name
  std::string_view briefly;  // what it does, in a few words
};

inline constexpr EditKeyHelp kEditKeys[] = {
    {"Ctrl+Z (window and page)",
     "takes back the last fixed note: the melody starts again without it, the note box where that note was, "
     "just as `--open FILE --notes N` with one note fewer would (the start-up screens pass at once); the kept "
     "melody follows",
     "Ctrl+Z", "takes back the last fixed note"},
    {"Ctrl+Shift+Z (window and page)", "brings the note taken back again, until another note is fixed",
     "Ctrl+Shift+Z", "brings it back"},
};

// What differs from one host to another. A run may start again (after an
// undo or a redo) on the same site: attach is then called again with the
// new run's machine services.
class RunSite {
 public:
  virtual ~RunSite() = default;
  virtual Host& host() = 0;
  // Receives the speaker's samples, from the onset of the first tone on.
  virtual void onSamples(SpeakerTimeline::SampleConsumer consumer) = 0;
  // Whether someone sees the machine's screen as the program runs.
  virtual bool showsScreen() const { return true; }
  // The machine's services exist: the host may show their display and watch them.
  virtual void attach(DisplayServices& io) { (void)io; }
  // The program has ended: the last sound is played or handed on.
  virtual void finishSound() = 0;
  // Whether the keys of redirected input ran out on their own (the run then ended as at q).
  virtual bool keysRanOut() const { return false; }
  // Samples the sound device played that never reached the consumer.
  virtual std::uint64_t samplesLost() const { return 0; }
  // Times the sound device ran dry in the middle of the sound and played silence instead.
  virtual std::uint64_t soundGaps() const { return 0; }
  // The run's files are about to be completed: nothing may end the run any more.
  virtual void filesComing() {}
  // Ctrl+Z (undo) or Ctrl+Shift+Z (redo) was pressed since last asked: keys
  // the old program never reads. None on a host that has no such keys.
  virtual std::optional<EditCommand> takeEditCommand() { return std::nullopt; }
  // The run starts again with a melody typed back: the start-up screens'
  // timed waits pass at once, as for a melody the user has already written.
  virtual void startingAgain() {}
};

// Where the files of a finished run go.
class RunFiles {
 public:
  virtual ~RunFiles() = default;
  // Where the speaker's samples go; null when no sound is kept.
  virtual SpeakerTimeline::SampleConsumer sampleConsumer() = 0;
  virtual bool keepsScreen() const = 0;
  virtual void samplesLost(std::uint64_t count) { (void)count; }
  // Completes every file of the finished run; says each failure, never throws.
  // Returns false when one failed.
  virtual bool complete(const DisplayServices& io, const ProgramState& state, const ConsoleFont* font) = 0;
};

// Hears of the run as it goes: keeps the melody, reports it, describes it.
class RunWatcher {
 public:
  virtual ~RunWatcher() = default;
  // A run begins (again, after an undo or a redo) on these machine services.
  virtual void runStarting(DisplayServices& io) { (void)io; }
  // A timed wait begins: the screen before it is whole.
  virtual void screenShown(const DisplayServices& io) { (void)io; }
  // The program asks for a key: a note fixed before is whole now.
  virtual void keyAsked(const DisplayServices& io, const ProgramState& state) { (void)io, (void)state; }
  // A tone starts to sound, by the host's own timing of it.
  virtual void toneStarted(const DisplayServices& io, const ProgramState& state) { (void)io, (void)state; }
  // The run is about to start again after `command`, with a melody of `notes` notes typed back.
  virtual void startingAgain(EditCommand command, std::size_t notes) { (void)command, (void)notes; }
  // The program has ended, and its state is final.
  virtual void runEnded(const ProgramState& state) { (void)state; }
};

struct RunPlan {
  RunSite& site;
  RunFiles& files;
  Notices& notices;
  std::vector<RunWatcher*> watchers;
  std::vector<std::string> typedKeys;  // a melody typed back, read before any key
  const ConsoleFont* font = nullptr;   // for a last screen in text mode
};

inline constexpr int kFailureStatus = 1;

// Runs the program from its title screen to its end (starting it again with
// the melody one note shorter at each undo, and whole again at each redo),
// then completes its
// files; returns the exit status (the program's own, or kFailureStatus when a
// file could not be completed or the machine under the program failed).
int runComposed(const RunPlan& plan);

}  // namespace cantorivelle
