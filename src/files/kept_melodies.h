#pragma once
// The folder where each run keeps its melody as it is written: one Standard
// MIDI File a run, named by the run's start time, never replacing another.
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace cantorivelle {

// The folder cannot be found, made or written.
class KeptMelodyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_DATA_HOME/cantorivelle/melodies, or ~/.local/share/cantorivelle/melodies
// when XDG_DATA_HOME is unset, empty or relative (as the XDG base directories
// say). Throws KeptMelodyError when there is no home folder either.
std::filesystem::path keptMelodiesFolder();

// The start time as a name: "2026-12-24-091502", in local time.
std::string keptMelodyStem(std::time_t startTime);

// The first of STEM.mid, STEM-2.mid, STEM-3.mid ... that names nothing yet
// (or that cannot be looked up).
std::filesystem::path freshKeptMelodyPath(const std::filesystem::path& folder, const std::string& stem);

// Makes the folder and its parents, and checks that a file can be written
// in it. Throws KeptMelodyError with the system's reason.
void prepareKeptMelodiesFolder(const std::filesystem::path& folder);

// The kept melody written last (the latest modification; of equal ones, the
// last name), or none when the folder holds none.
std::optional<std::filesystem::path> newestKeptMelody(const std::filesystem::path& folder);

}  // namespace cantorivelle
