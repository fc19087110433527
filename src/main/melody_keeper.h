#pragma once
// Keeps the melody as it is written: after each fixed note, the whole
// melody goes to the run's own file in the kept-melodies folder, written
// safely, so that however the run ends it loses at most the note being edited.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/kept_melodies.h"
#include "main/composed_run.h"
#include "main/notices.h"
#include "program/score_types.h"

namespace cantorivelle {

// Where the file is written: on the thread that fixed the note (the same
// messages at the same moments, run after run), or on a thread of its own,
// so that the disk never holds back the next frame. Either way every
// melody is written in the order it was fixed, and the newest one wins.
enum class KeepingThread { caller, worker };

class MelodyKeeper final : public RunWatcher {
 public:
  // A run started at `startTime`; nothing is touched before start(). What
  // it has to say goes to `notices`, always from the thread that calls it.
  explicit MelodyKeeper(std::time_t startTime, Notices& notices = standardErrorNotices(),
                        KeepingThread thread = KeepingThread::caller)
      : startTime_(startTime), notices_(notices), thread_(thread) {}
  ~MelodyKeeper() override;
  MelodyKeeper(const MelodyKeeper&) = delete;
  MelodyKeeper& operator=(const MelodyKeeper&) = delete;

  // Makes the kept-melodies folder and checks it can be written; when it
  // cannot, says once that the melody will not be kept, and keeps nothing.
  void start();

  // As a run's watcher: the melody is kept each time the program asks for a
  // key (once the notes typed back from a file are read: those are in that
  // file still), and a last time at the end, since a full score is
  // followed by playback, not by another request for a key.
  void keyAsked(const DisplayServices& io, const ProgramState& state) override {
    sayWhatWasWritten();
    if (io.typedAheadLeft() == 0) keep(state.scoreTable);
  }
  void runEnded(const ProgramState& state) override { finish(state.scoreTable); }

  // Keeps the melody when its fixed notes changed since it was last given.
  // A failure is said, and tried again at the next fixed note.
  void keep(const ScoreTable& table);
  // Keeps the melody a last time (again after a failure), waits until it is
  // written, and says where it is.
  void finish(const ScoreTable& table);

 private:
  struct Write {
    std::vector<std::uint8_t> bytes;
    std::size_t notes = 0;
  };
  struct Written {
    std::size_t notes = 0;
    std::optional<std::filesystem::path> path;  // none: the write failed
    std::string failure;
  };

  void submit(Write write);
  void perform(const Write& write);
  void work();
  void stopWorker();
  void sayWhatWasWritten();
  void giveUp(const std::string& reason);
  // "is kept in PATH", "is not kept yet"...: the end of a message.
  std::string whatIsKept() const;

  std::time_t startTime_;
  Notices& notices_;
  KeepingThread thread_;
  std::unique_ptr<KeptMelodyFile> file_;  // written by one thread at a time: the worker, once it runs

  // Between the run's thread and the worker.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Write> pending_;  // replaced by a newer melody before it is taken
  bool stopping_ = false;
  std::vector<Written> written_;
  std::thread worker_;

  // The run's thread alone.
  bool usable_ = false;
  std::size_t givenNotes_ = 0;
  std::size_t keptNotes_ = 0;
  bool failing_ = false;
  std::optional<std::filesystem::path> path_;
};

// --continue: the newest kept melody that reads as one, in every folder that
// may hold them, as the keys that type back its first `noteLimit` notes.
// Each newer file that cannot be reopened is skipped with a warning that
// says why. Throws KeptMelodyError when none is kept, none can be
// reopened, or a folder cannot be read and nothing was found elsewhere.
struct ContinuedMelody {
  std::string path;
  std::vector<std::string> keys;
};
ContinuedMelody continuedMelody(std::optional<int> noteLimit, std::time_t now, Notices& notices = standardErrorNotices());

}  // namespace cantorivelle
