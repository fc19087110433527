// The program in a web page: the web host beside the program, and the files
// the native program keeps (MIDI, MusicXML, WAV, PNG), offered as downloads
// when a run ends. A run can be started again from the page.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "formats/wav_encoder.h"
#include "hosts/web/web_host.h"
#include "main/finished_run.h"
#include "main/stop_notice.h"
#include "program/program_state.h"
#include "program/run_sequence.h"

extern "C" {
void cantorivelle_offer_downloads_and_wait(const char* folder, int status);
void cantorivelle_timed_wait_began(int seconds);
}

namespace cantorivelle {
namespace {

constexpr const char* kDownloads = "/downloads";

// The run's files, by the names the page offers them under.
constexpr std::pair<OutputKind, const char*> kDownloadFiles[] = {
    {OutputKind::wav, "melody.wav"},
    {OutputKind::midi, "melody.mid"},
    {OutputKind::musicXml, "melody.musicxml"},
    {OutputKind::screenshot, "melody.png"},
};

std::string downloadPath(const char* name) { return std::string(kDownloads) + "/" + name; }

// The page's files live in memory only: nothing there to keep safe, so they
// are simply written, with the same bytes as the program's own files.
void saveDownload(const char* name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(downloadPath(name), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + name);
}

// One run from the title screen to the end; its files go to the downloads folder.
int runOnce(const ConsoleFont& font) {
  MemorySink wavBytes;
  WavEncoder wav(wavBytes, BandLimitedSynth::kDefaultRateHz);
  WebHost host(font);
  host.onSamples([&wav](const std::int16_t* samples, std::size_t count) { wav.write(samples, count); });
  DisplayServices io(host);
  io.keepFinalScreen(true);
  // The page tells anyone watching it when a timed wait of the start-up screens begins.
  io.onTimedWait(cantorivelle_timed_wait_began);
  host.attach(io);
  noticeStopReports(io);
  ProgramState state;
  const int status = runToEnd(state, io);
  host.closeAudio();
  const FinishedRun run{io, state, &font, &wav, &wavBytes};
  for (const auto& [kind, name] : kDownloadFiles) {
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
      bytes = finishedRunBytes(kind, run);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(std::string(name) + ": " + error.what());
    }
    if (bytes) saveDownload(name, *bytes);
  }
  return status;
}

void removeDownloads() {
  for (const auto& file : kDownloadFiles) std::remove(downloadPath(file.second).c_str());
}

}  // namespace
}  // namespace cantorivelle

int main() {
  using namespace cantorivelle;
  try {
    mkdir(kDownloads, 0755);
    const ConsoleFont& font = ConsoleFont::builtIn();
    for (;;) {
      removeDownloads();
      const int status = runOnce(font);
      cantorivelle_offer_downloads_and_wait(kDownloads, status);
    }
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    return 1;
  }
}
