// The models' speed: synthesis, the editor's cost per key, and turning the
// display into the pixels the window shows.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "files/font_file.h"
#include "formats/png_encoder.h"
#include "machine/display_services.h"
#include "machine/palette.h"
#include "machine/screen_image.h"
#include "machine/speaker_timeline.h"
#include "machine/text_renderer.h"
#include "program/note_editor.h"
#include "program/program_state.h"
#include "program/score_table.h"
#include "program/staff_drawing.h"
#include "stub_host.h"

namespace cantorivelle {
namespace {

// Times a whole tone from queue to flushed samples. A fresh speaker is built in every iteration so
// that no state carries over, while samples adds up over all of them because SetItemsProcessed
// wants the total.
void toneSynthesis(benchmark::State& state) {
  const int frequency = static_cast<int>(state.range(0));
  std::uint64_t samples = 0;
  for (auto _ : state) {
    SpeakerTimeline speaker;
    speaker.onSamples([&](const std::int16_t* data, std::size_t count) {
      benchmark::DoNotOptimize(data);
      samples += count;
    });
    speaker.queueTone(ToneGenerator::toneFor(frequency, 182));  // about 10 s
    // The 182 matches the length given to toneFor, so the clock moves across the tone; ull makes
    // the product 64-bit.
    speaker.advanceTo(182ull * 33 * kCyclesPerFastPeriod);
    speaker.flush();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(samples));
  state.SetLabel("items = samples");
}
BENCHMARK(toneSynthesis)->Arg(87)->Arg(440)->Arg(783)->Unit(benchmark::kMillisecond);

// Hands the editor a long stream of "2" and "8" presses, then ends.
class KeyStream final : public testing::StubHost {
 public:
  explicit KeyStream(std::size_t presses) : left_(presses) {}
  std::optional<std::string> readKey() override {
    if (left_ == 0) return std::nullopt;
    // The count drops before it is used: from 100000, the first ten presses see 99999 to 99990,
    // and 9999 is odd, giving '2'; the next ten see 9998 and give '8'.
    --left_;
    // Ten steps down, ten up: every press moves and redraws the box.
    return std::string(1, (left_ / 10) % 2 ? '2' : '8');
  }

 private:
  std::size_t left_;
};

void editorKeyPress(benchmark::State& state) {
  constexpr std::size_t kPresses = 100000;
  for (auto _ : state) {
    // One run uses up the KeyStream, so it and the program state are built anew per iteration.
    // That set-up and the staves are timed too, but spread over 100000 keys.
    KeyStream keys(kPresses);
    DisplayServices io(keys);
    ProgramState program;
    io.enterGraphicsMode();
    initScoreTable(program.scoreTable);
    drawStaves(io);
    exitStatusOf([&] { runEditor(program, io); });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPresses));
  // The rate counts kPresses once per iteration, and kInvert turns keys per second into seconds
  // per key: 100000 keys in 50 ms show as 500 ns.
  state.counters["time_per_key"] = benchmark::Counter(
      static_cast<double>(kPresses), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(editorKeyPress)->Unit(benchmark::kMillisecond);

void framebufferToPixels(benchmark::State& state) {
  Framebuffer framebuffer;
  framebuffer.fillBox(100, 100, 300, 200, 14);
  // Allocated once, outside the loop, so that only the expansion is timed.
  std::vector<std::uint32_t> pixels(Framebuffer::kWidth * Framebuffer::kHeight);
  for (auto _ : state) {
    expandFramebuffer(framebuffer, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel("one 640 x 480 frame");
}
BENCHMARK(framebufferToPixels)->Unit(benchmark::kMicrosecond);

void textToPixels(benchmark::State& state) {
  const ConsoleFont font = ConsoleFont::builtIn();
  TextDisplay text;
  // Row 0 is filled with A and row 23 with X, so the renderer meets a different glyph on each
  // line.
  for (int row = 0; row < 24; ++row) text.printLine(std::string(79, static_cast<char>('A' + row)));
  std::vector<std::uint32_t> pixels(kTextPixelWidth * kTextPixelHeight);
  for (auto _ : state) {
    renderText(text.cells(), font, true, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel("one 720 x 400 frame");
}
BENCHMARK(textToPixels)->Unit(benchmark::kMicrosecond);

// The screenshot of the staves, made from the framebuffer's indices as a run makes it.
void staffScreenshot(benchmark::State& state) {
  testing::StubHost host;
  DisplayServices io(host);
  io.enterGraphicsMode();
  drawStaves(io);
  ScreenSnapshot screen;
  screen.mode = DisplayMode::graphics;
  screen.graphics = io.graphics();
  std::array<std::uint32_t, 16> colours;
  for (int index = 0; index < 16; ++index) colours[index] = packedRgb(paletteColour(index));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Only the encoding is timed; the drawing and the packed palette are ready before the loop.
    // Keeping the size uses the result and gives the label its number.
    bytes = encodeIndexedPng(Framebuffer::kWidth, Framebuffer::kHeight, screen.graphics.pixels().data(), colours).size();
  }
  state.SetLabel(std::to_string(bytes) + " bytes of PNG");
}
BENCHMARK(staffScreenshot)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cantorivelle
