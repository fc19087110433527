// The program in a web page: the web host beside the program, and the files
// the native program keeps (MIDI, MusicXML, WAV, PNG), offered as downloads when a run
// ends. A run can be started again from the page.
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <optional>

#include "hosts/web/web_host.h"
#include "machine/screen_image.h"
#include "output/midi_export.h"
#include "output/musicxml_export.h"
#include "output/output_files.h"
#include "program/program_state.h"
#include "program/run_sequence.h"

extern "C" {
void cantorivelle_offer_downloads_and_wait(const char* folder, int status);
void cantorivelle_timed_wait_began(int seconds);
}

namespace cantorivelle {
namespace {

constexpr const char* kDownloads = "/downloads";

std::string downloadPath(const char* name) { return std::string(kDownloads) + "/" + name; }

// One run from the title screen to the end; its files go to the downloads folder.
int runOnce(const ConsoleFont& font) {
  WavWriter wav(downloadPath("melody.wav"), BandLimitedSynth::kDefaultRateHz);
  WebHost host(font);
  host.onSamples([&wav](const std::int16_t* samples, std::size_t count) { wav.write(samples, count); });
  DisplayServices io(host);
  io.keepFinalScreen(true);
  // The page tells anyone watching it when a timed wait of the start-up screens begins.
  io.onTimedWait(cantorivelle_timed_wait_began);
  host.attach(io);
  ProgramState state;
  int status = 0;
  try {
    runProgram(state, io);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  host.closeAudio();
  wav.commit();
  if (const auto midi = encodeMidi(state.scoreTable)) {
    PendingFile file(downloadPath("melody.mid"));
    writeBytes(file, *midi);
  }
  if (const auto text = encodeMusicXml(state.scoreTable)) {
    PendingFile file(downloadPath("melody.musicxml"));
    writeBytes(file, std::vector<std::uint8_t>(text->begin(), text->end()));
  }
  if (io.finalScreen()) {
    const ScreenSnapshot& screen = *io.finalScreen();
    const ScreenImage image = renderScreen(screen, screen.mode == DisplayMode::text ? &font : nullptr);
    PendingFile file(downloadPath("melody.png"));
    writePng(file, image.width, image.height, image.pixels.data());
  }
  return status;
}

void removeDownloads() {
  for (const char* name : {"melody.mid", "melody.musicxml", "melody.wav", "melody.png"}) std::remove(downloadPath(name).c_str());
}

}  // namespace
}  // namespace cantorivelle

int main() {
  using namespace cantorivelle;
  try {
    mkdir(kDownloads, 0755);
    const ConsoleFont font = ConsoleFont::load(kDefaultFontPath);  // the page puts it there first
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
