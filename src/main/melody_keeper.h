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

#include "program/score_types.h"

namespace cantorivelle {

class MelodyKeeper {
 public:
  // A run started at `startTime`; nothing is touched before start().
  explicit MelodyKeeper(std::time_t startTime) : startTime_(startTime) {}

  // Makes the kept-melodies folder and checks it can be written; when it
  // cannot, says once on standard error that the melody will not be kept,
  // and keeps nothing.
  void start();

  // Keeps the melody when its fixed notes changed since it was last kept.
  // A failure is said once, and the run goes on.
  void keep(const ScoreTable& table);
  // Keeps the melody a last time, and says on standard error where it is.
  void finish(const ScoreTable& table);

 private:
  std::filesystem::path keepAsNewFile(const std::vector<std::uint8_t>& bytes) const;
  void giveUp(const std::string& reason);
  // "is kept in PATH", "will not be kept"...: the end of a line on standard error.
  std::string whatIsKept() const;

  std::time_t startTime_;
  std::filesystem::path folder_;
  std::string stem_;
  bool usable_ = false;
  std::size_t keptNotes_ = 0;
  std::optional<std::filesystem::path> path_;
};

}  // namespace cantorivelle
