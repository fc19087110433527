/*
 * Turns what a finished run left into file contents, one kind per call: melodies from the score
 * table, the screenshot from the final screen, the sound by finishing its WAV encoder.
 */
#include "main/finished_run.h"

#include <array>
#include <stdexcept>
#include <string>

#include "formats/midi_export.h"
#include "formats/musicxml_export.h"
#include "formats/png_encoder.h"
#include "machine/palette.h"
#include "machine/screen_image.h"

namespace cantorivelle {
namespace {

std::optional<std::vector<std::uint8_t>> soundBytes(const FinishedRun& run) {
  // A request for sound without an encoder is a caller's mistake, so it throws instead of
  // returning none.
  if (run.wav == nullptr) throw std::logic_error("the sound was never started");
  run.wav->finish();
  // Taken only after finish(), so the bytes are the completed sound. Another sink, or a null one,
  // fails the cast and gives none.
  if (auto* memory = dynamic_cast<MemorySink*>(run.wavSink)) return memory->take();
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> finishedRunBytes(OutputKind kind, const FinishedRun& run) {
  switch (kind) {
    case OutputKind::wav:
      return soundBytes(run);
    case OutputKind::midi:
      return encodeMidi(run.state.scoreTable);
    case OutputKind::musicXml:
      return encodeMusicXml(run.state.scoreTable);
    case OutputKind::screenshot: {
      const auto& screen = run.io.finalScreen();
      if (!screen) return std::nullopt;
      if (screen->mode == DisplayMode::graphics) {
        // Straight from the framebuffer's indices: no picture of 32-bit pixels to make first.
        std::array<std::uint32_t, 16> colours;
        // The pixels stay indices, so entry n must hold the colour of index n.
        for (int index = 0; index < 16; ++index) colours[index] = packedRgb(paletteColour(index));
        return encodeIndexedPng(Framebuffer::kWidth, Framebuffer::kHeight, screen->graphics.pixels().data(), colours);
      }
      const ScreenImage image = renderScreen(*screen, run.font);
      return encodePng(image.width, image.height, image.pixels.data());
    }
  }
  // Reached only by a value outside the enumerators, as each case returns.
  return std::nullopt;
}

}  // namespace cantorivelle
