#include "main/composed_run.h"

#include <exception>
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

}  // namespace

int runComposed(const RunPlan& plan) {
  plan.site.onSamples(plan.files.sampleConsumer());
  DisplayServices io(plan.site.host());
  io.typeAhead(plan.typedKeys);
  io.keepFinalScreen(plan.files.keepsScreen());
  noticeStopReports(io, plan.notices);
  ProgramState state;
  io.onKeyRead([&] {
    for (RunWatcher* watcher : plan.watchers) watcher->keyAsked(io, state);
  });
  plan.site.attach(io);

  const int status = runWatched(state, io, plan.notices);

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
  const bool filesComplete = plan.files.complete(io, state, plan.font);
  if (status != 0) return status;
  return filesComplete ? 0 : kFailureStatus;
}

}  // namespace cantorivelle
