// The program in a web page: the web host beside the program, and the files
// the native program keeps (MIDI, MusicXML, WAV, PNG), offered as downloads
// when a run ends. The page starts runs: afresh, or with a melody typed in
// (opened, kept, shared or just played), and hears of each note fixed, to
// keep the melody and give its link. It is told in French what the screen
// shows, as --describe tells it; it hands on its undo and redo, and the
// messages of a MIDI keyboard.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
#include <utility>

#include "files/output_error.h"
#include "formats/format_errors.h"
#include "formats/melody_link.h"
#include "formats/melody_notes.h"
#include "formats/melody_typing.h"
#include "formats/midi_export.h"
#include "files/bounded_file.h"
#include "files/melody_file.h"
#include "formats/wav_encoder.h"
#include "hosts/web/web_host.h"
#include "main/composed_run.h"
#include "main/finished_run.h"
#include "main/midi_keys.h"
#include "main/notices.h"
#include "main/page_rules.h"
#include "main/run_transcript.h"
#include "program/program_state.h"
#include "program/score_rules.h"

extern "C" {
void cantorivelle_offer_downloads_and_wait(const char* folder, int status);
void cantorivelle_timed_wait_began(int seconds);
void cantorivelle_page_ready();
void cantorivelle_melody_changed(const std::uint8_t* midi, int midiBytes, int noteCount, int written, const char* link);
void cantorivelle_say(const char* line);
void cantorivelle_wake();
}

namespace cantorivelle {
namespace {

constexpr const char* kDownloads = "/downloads";

// Where the page leaves a melody for the next run: a MIDI file's bytes or a link's text.
constexpr const char* kOpenedMidi = "/open/melody.mid";
constexpr const char* kOpenedLink = "/open/link";

class PageSite;

// What the page asked of the next run.
struct RunRequest {
  TypedMelody melody;
  bool play = false;  // "s" after the melody: it is played at once
  bool passTimedWaits = false;
};

RunRequest nextRun;
// The run in progress, for the page's calls.
WebHost* runningHost = nullptr;
PageSite* runningSite = nullptr;
MidiKeys* runningMidiKeys = nullptr;

std::string downloadPath(std::string_view name) { return std::string(kDownloads) + "/" + std::string(name); }

std::vector<std::uint8_t> readWhole(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string readText(const char* path) {
  const std::vector<std::uint8_t> bytes = readWhole(path);
  return {bytes.begin(), bytes.end()};
}

// Tells the page of the melody once the keys typed ahead are read, and again
// after each note fixed or taken back: between two keys the melody is whole.
// Once it differs from the melody typed in, it is written (and stays so,
// back to the same number of notes or to none).
class MelodyReports final : public RunWatcher {
 public:
  explicit MelodyReports(int typedNotes) : typedNotes_(typedNotes) {}
  void keyAsked(const DisplayServices& io, const ProgramState& state) override {
    if (io.typedAheadLeft() > 0) return;
    const int count = static_cast<int>(melodyNotes(state.scoreTable).size());
    if (count == reported_) return;
    reported_ = count;
    const std::optional<std::vector<std::uint8_t>> midi = encodeMidi(state.scoreTable);
    const std::string link = encodeMelodyLink(state.scoreTable);
    written_ = written_ || count != typedNotes_;
    cantorivelle_melody_changed(midi ? midi->data() : nullptr, midi ? static_cast<int>(midi->size()) : 0, count,
                                written_ ? 1 : 0, link.c_str());
  }

 private:
  int typedNotes_;
  int reported_ = -1;
  bool written_ = false;
};

// The page's machine.
class PageSite final : public RunSite {
 public:
  PageSite(const ConsoleFont& font, bool passTimedWaits) : host_(font), passTimedWaits_(passTimedWaits) {}
  WebHost& webHost() { return host_; }
  Host& host() override { return host_; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { host_.onSamples(std::move(consumer)); }
  void attach(DisplayServices& io) override {
    // The page tells anyone watching it when a timed wait of the start-up screens begins.
    io.onTimedWait(cantorivelle_timed_wait_began);
    host_.attach(io);
    host_.passTimedWaits(passTimedWaits_);
    io_ = &io;
  }
  void finishSound() override {
    host_.holdFinalPicture(io_ != nullptr ? io_->finalScreen() : std::nullopt);
    host_.closeAudio();
  }
  // The page's undo and redo, each in its turn, when the editor next asks for a key.
  void askEdit(EditCommand command) { edits_.push_back(command); }
  std::optional<EditCommand> takeEditCommand() override {
    if (edits_.empty()) return std::nullopt;
    const EditCommand command = edits_.front();
    edits_.pop_front();
    return command;
  }
  // The run starts again with its melody typed back: its start-up screens pass at once.
  void startingAgain() override { passTimedWaits_ = true; }

 private:
  WebHost host_;
  bool passTimedWaits_;
  const DisplayServices* io_ = nullptr;
  std::deque<EditCommand> edits_;
};

// The run's files, offered as downloads: the same bytes as the program's own
// files. They live in memory only, with nothing there to keep safe.
class Downloads final : public RunFiles {
 public:
  Downloads() : wav_(wavBytes_, BandLimitedSynth::kDefaultRateHz) {}
  SpeakerTimeline::SampleConsumer sampleConsumer() override {
    return [this](const std::int16_t* samples, std::size_t count) { wav_.write(samples, count); };
  }
  bool keepsScreen() const override { return true; }
  bool complete(const DisplayServices& io, const ProgramState& state, const ConsoleFont* font) override {
    const FinishedRun run{io, state, font, &wav_, &wavBytes_};
    bool allWritten = true;
    for (const DownloadFile& file : kDownloadFiles) {
      if (file.kind == OutputKind::wav && wav_.samplesWritten() == 0) continue;  // nothing sounded: no silent file
      try {
        if (const std::optional<std::vector<std::uint8_t>> bytes = finishedRunBytes(file.kind, run)) {
          save(file.name, *bytes);
        }
      } catch (const OutputError& error) {
        standardErrorNotices().notice(std::string(file.name) + ": " + error.what(), NoticeKind::error);
        allWritten = false;
      } catch (const EncodingError& error) {
        standardErrorNotices().notice(std::string(file.name) + ": " + error.what(), NoticeKind::error);
        allWritten = false;
      }
    }
    return allWritten;
  }

 private:
  static void save(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(downloadPath(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw OutputError("cannot write it");
  }

  MemorySink wavBytes_;
  WavEncoder wav_;
};

// One run from the title screen to the end; its files go to the downloads folder.
int runOnce(const ConsoleFont& font, const RunRequest& request) {
  PageSite site(font, request.passTimedWaits);
  Downloads downloads;
  MelodyReports reports(request.melody.noteCount);
  RunTranscript transcript([](const std::string& line) { cantorivelle_say(line.c_str()); });
  MidiKeys midiKeys(standardErrorNotices(), [&transcript](const std::string& line) { transcript.say(line); });
  RunPlan plan{site, downloads, standardErrorNotices(), {&reports, &transcript, &midiKeys}, request.melody.keys, &font};
  if (request.play) plan.typedKeys.push_back(std::string(kKeyPlay));
  runningHost = &site.webHost();
  runningSite = &site;
  runningMidiKeys = &midiKeys;
  struct Leaving {
    ~Leaving() {
      runningHost = nullptr;
      runningSite = nullptr;
      runningMidiKeys = nullptr;
    }
  } leaving;
  return runComposed(plan);
}

void removeDownloads() {
  for (const DownloadFile& file : kDownloadFiles) std::remove(downloadPath(file.name).c_str());
}

}  // namespace
}  // namespace cantorivelle

using cantorivelle::nextRun;

// The page's calls. The melody the page left (source 0: a MIDI file, 1: a
// link) becomes the next run's; returns why it cannot, or null.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cantorivelle_prepare_melody(int source) {
  using namespace cantorivelle;
  static std::string refusal;
  const auto typed = source == 0 ? typeMelodyFile(readWhole(kOpenedMidi), std::nullopt) : typeMelodyLink(readText(kOpenedLink));
  if (const auto* why = std::get_if<MelodyRefusal>(&typed)) {
    refusal = why->reason;
    return refusal.c_str();
  }
  nextRun.melody = std::get<TypedMelody>(typed);
  return nullptr;
}

// What the page shows of the program's rules (main/page_rules.h), as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cantorivelle_page_rules() {
  static const std::string rules = cantorivelle::pageRulesJson();
  return rules.c_str();
}

// Why a melody file of `bytes` is refused before it is read, as --open
// refuses it, or null.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cantorivelle_melody_file_refusal(double bytes) {
  static const std::string tooLarge = cantorivelle::tooLargeReason(cantorivelle::kMaxMelodyFileBytes);
  return bytes > static_cast<double>(cantorivelle::kMaxMelodyFileBytes) ? tooLarge.c_str() : nullptr;
}

// Starts the next run now: the run in progress, if any, is left.
extern "C" EMSCRIPTEN_KEEPALIVE void cantorivelle_start_prepared(int play, int passTimedWaits) {
  nextRun.play = play != 0;
  nextRun.passTimedWaits = passTimedWaits != 0;
  if (cantorivelle::runningHost != nullptr) cantorivelle::runningHost->abandonRun();
}

// The page's undo (0) or redo (1): the last fixed note taken back or brought
// back when the editor next asks for a key.
extern "C" EMSCRIPTEN_KEEPALIVE void cantorivelle_edit(int redo) {
  using namespace cantorivelle;
  if (runningSite == nullptr) return;
  runningSite->askEdit(redo != 0 ? EditCommand::redo : EditCommand::undo);
  cantorivelle_wake();
}

// One message of a MIDI keyboard, of `count` bytes (1 to 3).
extern "C" EMSCRIPTEN_KEEPALIVE void cantorivelle_midi_message(int status, int data1, int data2, int count) {
  using namespace cantorivelle;
  if (runningMidiKeys == nullptr || count <= 0) return;
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                                static_cast<std::uint8_t>(data2)};
  runningMidiKeys->read(bytes, static_cast<std::size_t>(std::min(count, 3)));
  cantorivelle_wake();
}

// The page's output has played `count` more of the samples it was given.
extern "C" EMSCRIPTEN_KEEPALIVE void cantorivelle_samples_played(int count) {
  if (cantorivelle::runningHost != nullptr && count > 0) cantorivelle::runningHost->samplesPlayed(static_cast<std::size_t>(count));
}

int main() {
  using namespace cantorivelle;
  try {
    for (const char* folder : {kDownloads, "/open"}) {
      if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
        throw OutputError(std::string("cannot make the folder ") + folder + ": " + std::strerror(errno));
      }
    }
    const ConsoleFont& font = ConsoleFont::builtIn();
    cantorivelle_page_ready();  // the page may prepare the first run: a shared link
    for (;;) {
      removeDownloads();
      const RunRequest request = std::exchange(nextRun, RunRequest{});
      int status = 0;
      try {
        status = runOnce(font, request);
      } catch (const RunAbandoned&) {
        continue;
      }
      cantorivelle_offer_downloads_and_wait(kDownloads, status);
    }
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    return 1;
  }
}
