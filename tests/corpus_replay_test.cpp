// Every input the fuzzers keep, replayed with their invariants, so that the
// corpus guards each run of the suite, without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/invariants.h"

namespace cantorivelle {
namespace {

// An empty file gives an empty vector, and replay still hands it to the check with size 0.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The folder is looked up under CANTORIVELLE_FUZZ_FOLDER, and each entry's bytes go to the check.
// An InvariantViolation is caught inside the loop, so one bad input is reported by its file name
// and the rest still run; an exception of another type leaves the loop and fails the test there.
void replay(const char* folder, void (*check)(const std::uint8_t*, std::size_t)) {
  const std::filesystem::path corpus = std::filesystem::path(CANTORIVELLE_FUZZ_FOLDER) / folder;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::vector<std::uint8_t> bytes = bytesOf(entry.path());
    try {
      check(bytes.data(), bytes.size());
    } catch (const InvariantViolation& violation) {
      ADD_FAILURE() << entry.path().filename() << ": " << violation.what();
    }
    ++replayed;
  }
  // Without this count, an empty folder would pass with nothing checked.
  EXPECT_GT(replayed, 0) << "no input in " << corpus;
}

TEST(FuzzCorpus, EveryKeyInputKeepsTheProgramsInvariants) { replay("corpus", runProgramChecked); }

TEST(FuzzCorpus, EveryFontInputIsReadOrRefusedWithAReason) { replay("font-corpus", readFontChecked); }

TEST(FuzzCorpus, EveryMidiInputIsRefusedWithAReasonOrTypesBackExactly) { replay("midi_corpus", typeMelodyChecked); }

TEST(FuzzCorpus, EveryLinkIsRefusedWithAReasonOrTypesBackExactly) { replay("link-corpus", typeLinkChecked); }

}  // namespace
}  // namespace cantorivelle
