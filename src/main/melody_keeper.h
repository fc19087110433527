#pragma once
// Keeps the melody as it is written: after each fixed note, the whole
// melody goes to the run's own file in the kept-melodies folder, written
// safely, so that however the run ends it loses at most the note being edited.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/composed_run.h"
#include "main/notices.h"
#include "program/score_types.h"

namespace cantorivelle {

class MelodyKeeper final : public RunWatcher {
 public:
  // A run started at `startTime`; nothing is touched before start(). What
  // it has to say goes to `notices`.
  explicit MelodyKeeper(std::time_t startTime, Notices& notices = standardErrorNotices())
      : startTime_(startTime), notices_(notices) {}

  // Makes the kept-melodies folder and checks it can be written; when it
  // cannot, says once that the melody will not be kept, and keeps nothing.
  void start();

  // As a run's watcher: the melody is kept each time the program asks for a
  // key (once the notes typed back from a file are read: those are in that
  // file still), and a last time at the end, since a full score is
  // followed by playback, not by another request for a key.
  void keyAsked(const DisplayServices& io, const ProgramState& state) override {
    if (io.typedAheadLeft() == 0) keep(state.scoreTable);
  }
  void runEnded(const ProgramState& state) override { finish(state.scoreTable); }

  // Keeps the melody when its fixed notes changed since it was last kept.
  // A failure is said once, and the run goes on.
  void keep(const ScoreTable& table);
  // Keeps the melody a last time, and says where it is.
  void finish(const ScoreTable& table);

 private:
  std::filesystem::path keepAsNewFile(const std::vector<std::uint8_t>& bytes) const;
  void giveUp(const std::string& reason);
  // "is kept in PATH", "will not be kept"...: the end of a line on standard error.
  std::string whatIsKept() const;

  std::time_t startTime_;
  Notices& notices_;
  std::filesystem::path folder_;
  std::string stem_;
  bool usable_ = false;
  std::size_t keptNotes_ = 0;
  std::optional<std::filesystem::path> path_;
};

}  // namespace cantorivelle
