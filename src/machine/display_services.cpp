/*
 * Carries out the program's screen, key, sound and time calls on a text model, a graphics model
 * and the host. Calls that draw or print change a model and then tell the host, with mode_ saying
 * which model is current. Arguments are checked before anything changes, and a bad one throws
 * IllegalFunctionCall. A quit request seen around a wait, a key read, a tone or a pause ends the
 * run: the final screen is kept if asked for, the text screen is reset, and ProgramExit is thrown.
 */
#include "machine/display_services.h"

#include <cmath>
#include <utility>

#include "machine/cp437.h"
#include "machine/rounding.h"
#include "machine/text_renderer.h"

namespace cantorivelle {
namespace {

// Whole-pixel coordinates are 16-bit on the PC.
constexpr long kCoordinateMin = -32768;
constexpr long kCoordinateMax = 32767;
constexpr int kReportColour = 7;

std::string describe(float value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

DisplayServices::DisplayServices(Host& host, TextDisplay startingText)
    : host_(host), text_(std::move(startingText)) {}

void DisplayServices::setTextColour(int colour) {
  if (!TextDisplay::isValidColour(colour)) illegalFunctionCall("setTextColour(" + std::to_string(colour) + ")");
  text_.setTextColour(colour);
}

void DisplayServices::printLine(std::string_view utf8Text) {
  text_.printLine(utf8ToCp437(utf8Text));
  // Text printed in graphics mode is kept in text_ but is not on show, so the host has nothing to
  // redraw.
  if (mode_ == DisplayMode::text) host_.displayChanged();
}

void DisplayServices::clearScreen() {
  if (mode_ == DisplayMode::graphics) {
    graphics_.clear();
  } else {
    text_.clearScreen();
  }
  host_.displayChanged();
}

void DisplayServices::waitSecondsOrKey(int seconds) {
  if (seconds < 0) illegalFunctionCall("waitSecondsOrKey(" + std::to_string(seconds) + ")");
  for (const auto& observer : waitObservers_) observer(seconds);
  // Zero seconds means no deadline: only the host can end the wait. The clock is read after the
  // observers have run, so their time does not shorten it.
  const Cycles deadline =
      seconds == 0 ? kNever : waitDeadline(host_.now(), waitTicksForSeconds(static_cast<std::uint32_t>(seconds)));
  host_.waitForKeyPress(deadline);
  if (host_.quitRequested()) endProgram();
}

// Entering clears the pixels even when the mode is already graphics; the text cells are left
// alone.
void DisplayServices::enterGraphicsMode() {
  mode_ = DisplayMode::graphics;
  graphics_.clear();
  host_.displayChanged();
}

int DisplayServices::drawingColour(int colour, const char* operation) {
  // kCurrentColour is -1, so it must be recognised before the range check, which would refuse it.
  if (colour == kCurrentColour) return graphics_.drawingColour();
  if (colour < 0 || colour > 15) {
    illegalFunctionCall(std::string(operation) + ": colour " + std::to_string(colour));
  }
  return colour;
}

DisplayServices::Corners DisplayServices::pixelCorners(float x1, float y1, float x2, float y2,
                                                       const char* operation) {
  int corners[4];
  const float values[4] = {x1, y1, x2, y2};
  for (int i = 0; i < 4; ++i) {
    const auto rounded = roundedInRange(values[i], kCoordinateMin, kCoordinateMax);
    if (!rounded) {
      // One bad coordinate stops the call, but the report names all four as they were passed,
      // before rounding.
      illegalFunctionCall(std::string(operation) + "(" + describe(x1) + ", " + describe(y1) + ", " +
                          describe(x2) + ", " + describe(y2) + ")");
    }
    corners[i] = static_cast<int>(*rounded);
  }
  return {corners[0], corners[1], corners[2], corners[3]};
}

void DisplayServices::drawLine(float x1, float y1, float x2, float y2, int colour) {
  // Coordinates are checked before the colour, so a call wrong in both is reported by its
  // coordinates.
  const Corners at = pixelCorners(x1, y1, x2, y2, "drawLine");
  const int ink = drawingColour(colour, "drawLine");
  if (drawsPixels_) graphics_.drawLine(at.x1, at.y1, at.x2, at.y2, static_cast<std::uint8_t>(ink));
  host_.displayChanged();
}

void DisplayServices::drawBox(float x1, float y1, float x2, float y2, int colour) {
  const Corners at = pixelCorners(x1, y1, x2, y2, "drawBox");
  const int ink = drawingColour(colour, "drawBox");
  if (drawsPixels_) graphics_.drawBox(at.x1, at.y1, at.x2, at.y2, static_cast<std::uint8_t>(ink));
  host_.displayChanged();
}

void DisplayServices::fillBox(float x1, float y1, float x2, float y2, int colour) {
  const Corners at = pixelCorners(x1, y1, x2, y2, "fillBox");
  const int ink = drawingColour(colour, "fillBox");
  if (drawsPixels_) graphics_.fillBox(at.x1, at.y1, at.x2, at.y2, static_cast<std::uint8_t>(ink));
  host_.displayChanged();
}

std::string DisplayServices::readKey() {
  if (keyReadObserver_) keyReadObserver_();
  if (!typedAhead_.empty()) {
    // These keys never reach the host's readKey, so a quit request has to be looked for here too;
    // otherwise a long queue would be played out first.
    if (host_.quitRequested()) endProgram();
    std::string key = std::move(typedAhead_.front());
    typedAhead_.pop_front();
    return key;
  }
  std::optional<std::string> key = host_.readKey();
  // A key that arrives together with a quit request is dropped.
  if (!key || host_.quitRequested()) endProgram();  // as does the end of redirected input
  return *key;
}

void DisplayServices::playTone(int frequencyHz, float lengthTicks) {
  // Zero is accepted apart from the range: 0 and 37 pass, 1 to 36 are refused.
  const bool frequencyOk = frequencyHz == 0 || (frequencyHz >= 37 && frequencyHz <= 32767);
  const bool lengthOk = std::isfinite(lengthTicks) && lengthTicks >= 0 && lengthTicks <= 65535;
  if (!frequencyOk || !lengthOk) {
    illegalFunctionCall("playTone(" + std::to_string(frequencyHz) + ", " + describe(lengthTicks) + ")");
  }
  if (lengthTicks == 0) {
    host_.silenceSpeaker();
    return;
  }
  host_.playTone(ToneGenerator::toneFor(frequencyHz, lengthTicks));
  if (host_.quitRequested()) endProgram();
}

void DisplayServices::countingPauseRan(std::uint64_t steps) {
  // Multiplying first keeps the fraction: 30000 steps give 596590 timer cycles, half a second,
  // while dividing first would cut 19.89 cycles a step to 19.
  host_.passTime(steps * kTimerInputHz / kCountingStepsPerSecond);
  if (host_.quitRequested()) endProgram();
}

void DisplayServices::snapshotScreen() {
  if (!keepFinalScreen_) return;
  // emplace replaces the snapshot of an earlier run.
  ScreenSnapshot& snapshot = finalScreen_.emplace();
  snapshot.mode = mode_;
  snapshot.text = text_.cells();
  snapshot.blinkOn = blinkVisible(tickAt(host_.now()));
  // The program draws no more: the pixels move to the snapshot, and the
  // graphics display starts again blank, should the program run again.
  snapshot.graphics = std::exchange(graphics_, Framebuffer());
}

void DisplayServices::finishProgram() {
  host_.silenceSpeaker();
  // The snapshot must come before the reset below, or it would hold a blank text screen.
  snapshotScreen();
  // Back to the text mode the program started on, which clears it.
  text_ = TextDisplay();
  mode_ = DisplayMode::text;
  host_.displayChanged();
}

void DisplayServices::endProgram() {
  finishProgram();
  throw ProgramExit{0};
}

void DisplayServices::illegalFunctionCall(const std::string& where) { throw IllegalFunctionCall{where}; }

void DisplayServices::stopWithReport(const StopReport& report) {
  host_.silenceSpeaker();
  // The observer runs before the mode or the text changes, so it can still see the screen the
  // error interrupted.
  if (stopObserver_) stopObserver_(report);
  // From graphics the report gets a fresh text screen; in text mode it goes below what is already
  // printed.
  if (mode_ == DisplayMode::graphics) {
    text_ = TextDisplay();
    mode_ = DisplayMode::text;
  }
  text_.setTextColour(kReportColour);
  for (const std::string& line : report.message) text_.printLine(utf8ToCp437(line));
  text_.printLine("");
  text_.printLine(utf8ToCp437(report.prompt));
  host_.displayChanged();
  // Taken while the report is showing, so the kept screen is in text mode and includes the prompt.
  snapshotScreen();
  // No quit check is needed after this wait, since the run ends next with the report's own status
  // either way.
  host_.waitForKeyPress(kNever);
  text_ = TextDisplay();
  host_.displayChanged();
  throw ProgramExit{report.status};
}

}  // namespace cantorivelle
