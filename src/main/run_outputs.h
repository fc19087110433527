#pragma once
// The files a run keeps, from the command line to their place on disk.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "formats/wav_encoder.h"
#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/speaker_timeline.h"
#include "main/command_line.h"
#include "main/composed_run.h"
#include "main/notices.h"
#include "program/program_state.h"

namespace cantorivelle {

// Outputs that cannot all be had (an empty path, standard output or one file
// taken twice): a usage error, found before anything runs. The message names the options.
class OutputConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RunOutputs final : public RunFiles {
 public:
  // Finds what each path names, in the order of `requests` (none where it
  // cannot be an output: open() reports why). Throws OutputConflict.
  static std::vector<std::unique_ptr<OutputFile>> findFiles(const std::vector<OutputRequest>& requests);

  // Takes the files found by findFiles(), in the order of `requests`.
  // Failures and notices go to `notices`.
  RunOutputs(const std::vector<OutputRequest>& requests, std::vector<std::unique_ptr<OutputFile>> files,
             Notices& notices = standardErrorNotices());

  // Checks and opens every output. Throws OutputError. An output whose FIFO
  // still waited for its reader when an ending signal came is given up, and
  // said; the others are still made. `ending` tells whether one has come.
  void open(const std::function<bool()>& ending = {});
  // Starts the WAV file, when one was asked for. Throws OutputError.
  void startSound();
  // Where the speaker's samples go: the WAV file, when one was asked for.
  SpeakerTimeline::SampleConsumer sampleConsumer() override;
  // The speaker played `count` samples that never reached the consumer:
  // the WAV file would be incomplete, so it fails instead.
  void samplesLost(std::uint64_t count) override { lostSamples_ += count; }
  bool keepsScreen() const override;

  // Writes every output and puts each complete one in place; reports each
  // failure. Never throws. Returns false when one failed.
  bool complete(const DisplayServices& io, const ProgramState& state, const ConsoleFont* font) override;

 private:
  struct Output {
    OutputKind kind;
    std::string option;
    std::unique_ptr<OutputFile> file;
    bool givenUp = false;
  };
  Output* find(OutputKind kind);
  // The output's whole content; none when there is nothing to keep.
  std::optional<std::vector<std::uint8_t>> contentOf(const Output& output, const DisplayServices& io,
                                                     const ProgramState& state, const ConsoleFont* font);

  Notices& notices_;
  std::vector<Output> outputs_;
  std::unique_ptr<ByteSink> wavSink_;
  std::unique_ptr<WavEncoder> wav_;
  std::uint64_t lostSamples_ = 0;
};

}  // namespace cantorivelle
