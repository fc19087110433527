#include "main/composed_run.h"

#include <exception>
#include <memory>
#include <string>

#include "main/stop_notice.h"
#include "program/run_sequence.h"

namespace cantorivelle {
namespace {

// Runs the program until it ends. A failure of the machine under it ends
// the run too; its files are still completed with what the run made.
int runWatched(ProgramState& state, DisplayServices& io, Notices& notices) {
  try {
    return runToEnd(state, io);
  } catch (const std::exception& error) {
    notices.notice(std::string("the run stopped: ") + error.what(), NoticeKind::error);
    return kFailureStatus;
  }
}

// What an undo or a redo that has nothing to do says.
const char* nothingToDo(EditCommand command) {
  return command == EditCommand::undo ? "undo: no note is fixed yet" : "redo: no note was taken back";
}

}  // namespace

int runComposed(const RunPlan& plan) {
  plan.site.onSamples(plan.files.sampleConsumer());
  UndoHistory history;
  // On the heap: its two screens' worth of pages are then only those drawn
  // on (a std::optional here cleared all of them, on the stack).
  std::unique_ptr<DisplayServices> io;
  ProgramState state;
  plan.site.host().onToneStarted([&] {
    for (RunWatcher* watcher : plan.watchers) watcher->toneStarted(*io, state);
  });
  std::vector<std::string> typedKeys = plan.typedKeys;
  int status = 0;
  for (;;) {
    io.reset();  // the last run's machine goes before the next one comes
    io = std::make_unique<DisplayServices>(plan.site.host());
    state = ProgramState();
    io->typeAhead(typedKeys);
    io->keepFinalScreen(plan.files.keepsScreen());
    io->drawPixels(plan.site.showsScreen() || plan.files.keepsScreen());
    noticeStopReports(*io, plan.notices);
    std::optional<MelodyKeys> again;
    std::optional<EditCommand> command;
    io->onKeyRead([&] {
      for (RunWatcher* watcher : plan.watchers) watcher->keyAsked(*io, state);
      if (io->typedAheadLeft() > 0) return;
      history.melodyNow(state.scoreTable);
      command = plan.site.takeEditCommand();
      if (!command) return;
      again = history.apply(*command, state.scoreTable);
      if (!again) {
        plan.notices.notice(nothingToDo(*command));
        return;
      }
      io->endProgram();  // from inside the key read: the run then starts again
    });
    io->onTimedWait([&](int) {
      for (RunWatcher* watcher : plan.watchers) watcher->screenShown(*io);
    });
    for (RunWatcher* watcher : plan.watchers) watcher->runStarting(*io);
    plan.site.attach(*io);

    status = runWatched(state, *io, plan.notices);
    if (!again) break;
    for (RunWatcher* watcher : plan.watchers) watcher->startingAgain(*command, again->notes);
    typedKeys = std::move(again->keys);
    plan.site.startingAgain();
  }

  // The ending, whatever ended the run (s, q, the end of the keys, the close
  // button, a signal, a lost display, an error): the melody is kept a last
  // time, the sound finished, and then the files are completed.
  for (RunWatcher* watcher : plan.watchers) watcher->runEnded(state);
  plan.site.finishSound();
  if (const std::uint64_t gaps = plan.site.soundGaps(); gaps > 0) {
    plan.notices.notice("warning: the sound had " + std::to_string(gaps) + (gaps == 1 ? " gap" : " gaps") +
                            ": the machine was too busy to feed the sound device in time",
                        NoticeKind::warning);
  }
  if (status == 0 && plan.site.keysRanOut()) plan.notices.notice("the keys ended before s: nothing was played");
  plan.files.samplesLost(plan.site.samplesLost());
  plan.site.filesComing();
  const bool filesComplete = plan.files.complete(*io, state, plan.font);
  plan.site.host().onToneStarted(nullptr);
  if (status != 0) return status;
  return filesComplete ? 0 : kFailureStatus;
}

}  // namespace cantorivelle
