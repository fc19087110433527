/*
 * Takes the requested outputs from their paths to finished files in place. findFiles() settles
 * conflicts, the constructor pairs each file with its request, open() readies them, startSound()
 * sets up the WAV encoder, and complete() writes what the run left. An output given up in open()
 * stays in the list, marked, and the later steps pass over it. Lost samples are added up during
 * the run and weighed only when the WAV is completed.
 */
#include "main/run_outputs.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "files/quoted_path.h"
#include "formats/format_errors.h"
#include "machine/band_limited_synth.h"
#include "main/finished_run.h"

namespace cantorivelle {

// Two passes: the paths' own text is checked first, so an empty path or a second "-" is refused
// before any OutputFile is made.
std::vector<std::unique_ptr<OutputFile>> RunOutputs::findFiles(const std::vector<OutputRequest>& requests) {
  std::vector<std::unique_ptr<OutputFile>> files;
  const OutputRequest* standardOutput = nullptr;
  for (const OutputRequest& request : requests) {
    if (request.path.empty()) throw OutputConflict(request.option + " has an empty path");
    if (request.path == kStandardOutputPath) {
      if (standardOutput != nullptr) {
        throw OutputConflict(standardOutput->option + " and " + request.option +
                             " both ask for standard output (-); one may have it");
      }
      standardOutput = &request;
    }
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    try {
      files.push_back(std::make_unique<OutputFile>(requests[i].path));
    } catch (const OutputError&) {
      // The empty slot keeps files[i] matched with requests[i], which the loop below and the
      // constructor rely on.
      files.push_back(nullptr);  // reported by open(), with the system's reason
      continue;
    }
    const std::optional<FileIdentity> identity = files[i]->identity();
    if (!identity) continue;
    // Compares identities, not spellings, so two different paths to one file still conflict; the
    // message then quotes both. A file without an identity is compared with none.
    for (std::size_t j = 0; j < i; ++j) {
      if (files[j] && files[j]->identity() == identity) {
        throw OutputConflict(requests[j].option + " and " + requests[i].option + " name the same file (" +
                             quotedPath(requests[j].path) +
                             (requests[j].path == requests[i].path ? "" : ", " + quotedPath(requests[i].path)) +
                             "); each output needs its own");
      }
    }
  }
  return files;
}

RunOutputs::RunOutputs(const std::vector<OutputRequest>& requests, std::vector<std::unique_ptr<OutputFile>> files,
                       Notices& notices)
    : notices_(notices) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    outputs_.push_back({requests[i].kind, requests[i].option, std::move(files[i])});
    // An empty slot is a path that failed in findFiles(): making the file again lets the error out
    // this time, or gives a usable file if the path has become good.
    if (!outputs_.back().file) outputs_.back().file = std::make_unique<OutputFile>(requests[i].path);  // throws its reason
  }
}

RunOutputs::Output* RunOutputs::find(OutputKind kind) {
  for (Output& output : outputs_) {
    if (output.kind == kind && !output.givenUp) return &output;
  }
  return nullptr;
}

void RunOutputs::open(const std::function<bool()>& ending) {
  for (Output& output : outputs_) {
    try {
      // Asked afresh for each output, since a signal may come while an earlier one waits. An empty
      // function counts as no signal.
      output.file->open(ending && ending());
    } catch (const OutputAbandoned& error) {
      notices_.notice(error.what(), NoticeKind::warning);
      output.givenUp = true;
    }
  }
}

void RunOutputs::startSound() {
  Output* output = find(OutputKind::wav);
  // A second call changes nothing, so samples already written are kept.
  if (output == nullptr || wav_) return;
  // A regular file takes the samples as they come; a pipe or a device gets
  // the file whole at the end, since a WAV header is completed last.
  if (output->file->isRegularFile()) {
    wavSink_ = std::make_unique<DescriptorSink>(output->file->temporaryDescriptor());
  } else {
    wavSink_ = std::make_unique<MemorySink>();
  }
  // The encoder writes through wavSink_, which is declared before wav_ and so destroyed after it.
  wav_ = std::make_unique<WavEncoder>(*wavSink_, BandLimitedSynth::kDefaultRateHz);
}

SpeakerTimeline::SampleConsumer RunOutputs::sampleConsumer() {
  // Empty until startSound() has made the encoder, so it must be asked for after that. The
  // function holds this object's address and must not outlive it.
  if (!wav_) return nullptr;
  return [this](const std::int16_t* samples, std::size_t count) { wav_->write(samples, count); };
}

bool RunOutputs::keepsScreen() const {
  for (const Output& output : outputs_) {
    if (output.kind == OutputKind::screenshot && !output.givenUp) return true;
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> RunOutputs::contentOf(const Output& output, const DisplayServices& io,
                                                               const ProgramState& state, const ConsoleFont* font) {
  if (output.kind == OutputKind::wav && lostSamples_ > 0) {
    output.file->fail(std::to_string(lostSamples_) + " samples of the sound were lost on the way");
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = finishedRunBytes(output.kind, {io, state, font, wav_.get(), wavSink_.get()});
  } catch (const SinkError& error) {
    output.file->fail(error.what());  // the sound could not be completed
  } catch (const EncodingError& error) {
    output.file->fail(error.what());
  }
  // A melody without notes is no failure: the notice is given here, and complete() skips the
  // output without returning false.
  if (!bytes && (output.kind == OutputKind::midi || output.kind == OutputKind::musicXml)) {
    notices_.notice(std::string("no note was fixed, so no ") + (output.kind == OutputKind::midi ? "MIDI" : "MusicXML") +
                    " file was written to " + quotedPath(output.file->path()));
  }
  return bytes;
}

bool RunOutputs::complete(const DisplayServices& io, const ProgramState& state, const ConsoleFont* font) {
  bool allWritten = true;
  auto report = [&](const std::exception& error) {
    notices_.notice(error.what(), NoticeKind::error);
    allWritten = false;
  };
  // Every file is complete and on disk before any replaces its old one; a
  // failed one costs none of the others.
  std::vector<Output*> ready;
  for (Output& output : outputs_) {
    if (output.givenUp) continue;
    try {
      auto content = contentOf(output, io, state, font);
      // A WAV with no bytes to stage still goes on: for a regular file, its samples went straight
      // to the temporary descriptor and need only the flush and the move.
      if (!content && output.kind != OutputKind::wav) continue;
      if (content) output.file->stage(std::move(*content));
      output.file->flush();
      ready.push_back(&output);
    } catch (const OutputError& error) {
      report(error);
      output.file->abandon();  // on a full disk, its space goes to the others
    } catch (const std::exception& error) {
      // Errors of other kinds, such as memory running out, do not name the file, so the path is
      // added here.
      report(OutputError("cannot write " + quotedPath(output.file->path()) + ": " + error.what()));
      output.file->abandon();
    }
  }
  std::vector<const OutputFile*> placed;
  for (Output* output : ready) {
    try {
      output->file->putInPlace();
      placed.push_back(output->file.get());
    } catch (const std::exception& error) {
      // The other files are still put in place; this one stays out of `placed`, so its folder is
      // not flushed on its account.
      report(error);
    }
  }
  // Each folder is flushed once, after the last of its files is in place:
  // on a disk, every flush of a folder is a commit of the file system's
  // journal. Should a flush fail, each other file there tries and says so.
  for (auto file = placed.begin(); file != placed.end(); ++file) {
    // With files A and B in one folder and C in another, A flushes the first folder, B is skipped,
    // and C flushes the second.
    if (std::any_of(placed.begin(), file, [&](const OutputFile* earlier) { return earlier->sharesFolderWith(**file); })) {
      continue;
    }
    try {
      (*file)->flushFolder();
    } catch (const OutputError& error) {
      report(error);
      // The outer loop will skip these later files, as an earlier one shares their folder, so
      // their own attempts have to be made here.
      for (auto other = std::next(file); other != placed.end(); ++other) {
        if (!(*other)->sharesFolderWith(**file)) continue;
        try {
          (*other)->flushFolder();
        } catch (const OutputError& otherError) {
          report(otherError);
        }
      }
    }
  }
  return allWritten;
}

}  // namespace cantorivelle
