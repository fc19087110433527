#include "main/finished_run.h"

#include <stdexcept>
#include <string>

#include "formats/midi_export.h"
#include "formats/musicxml_export.h"
#include "formats/png_encoder.h"
#include "machine/screen_image.h"

namespace cantorivelle {
namespace {

std::optional<std::vector<std::uint8_t>> soundBytes(const FinishedRun& run) {
  if (run.wav == nullptr) throw std::runtime_error("the sound was never started");
  run.wav->finish();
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
    case OutputKind::musicXml: {
      const auto text = encodeMusicXml(run.state.scoreTable);
      if (!text) return std::nullopt;
      return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    case OutputKind::screenshot: {
      if (!run.io.finalScreen()) return std::nullopt;
      const ScreenImage image = renderScreen(*run.io.finalScreen(), run.font);
      return encodePng(image.width, image.height, image.pixels.data());
    }
  }
  return std::nullopt;
}

}  // namespace cantorivelle
