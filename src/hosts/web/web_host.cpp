#include "hosts/web/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "hosts/sharp_scaling.h"
#include "machine/elapsed_cycles.h"
#include "machine/screen_image.h"
#include "machine/text_renderer.h"

// The page's side, in page_library.js.
extern "C" {
void cantorivelle_present(const void* rgba, int width, int height);
void cantorivelle_wait_for_event(int timeoutMs);
void cantorivelle_wake();
void cantorivelle_audio_open(int rateHz, int blockSamples);
int cantorivelle_audio_allowed();
void cantorivelle_audio_pending();
int cantorivelle_audio_queued();
}

namespace cantorivelle {
namespace {

constexpr int kPollMs = 10;        // longest stretch without a look at the blink and the audio
constexpr int kIdleReadMs = 50;    // how long an empty read waits for an event
// How long a wait for a key sleeps when nothing is left to play and the
// picture holds still: a key wakes it at once, so this only bounds the drift.
constexpr int kQuietWaitMs = 1000;
constexpr int kCloseAudioMs = 250;

WebHost* activeHost = nullptr;

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
  if (activeHost == nullptr) return EM_FALSE;
  const WebKeyEvent key{event->code, event->key, event->ctrlKey != 0, event->shiftKey != 0,
                        event->altKey != 0, event->metaKey != 0};
  return activeHost->keyDown(key) ? EM_TRUE : EM_FALSE;
}

// A key the page keeps goes up without the browser acting on it either.
EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
  const WebKeyEvent key{event->code, event->key, event->ctrlKey != 0, event->shiftKey != 0,
                        event->altKey != 0, event->metaKey != 0};
  return pageKeepsKey(key) ? EM_TRUE : EM_FALSE;
}

// 0xRRGGBB to the canvas's RGBA bytes, which little-endian memory holds as 0xAABBGGRR.
void toCanvasOrder(std::vector<std::uint32_t>& pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t rgb = pixels[i];
    pixels[i] = 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
  }
}

}  // namespace

WebHost::WebHost(const ConsoleFont& font)
    : font_(font),
      startMs_(emscripten_get_now()),
      speaker_(*this, PacedSpeaker::Pacing{kSpeakerLeadSamples, kAudioBlockSamples / 4, kSpeakerLeadSamples}),
      audioBlock_(kAudioBlockSamples) {
  pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  activeHost = this;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onKeyUp);
  speaker_.onRendered([this](const std::int16_t* samples, std::size_t count) {
    if (consumer_) consumer_(samples, count);
  });
  cantorivelle_audio_open(static_cast<int>(speaker_.rateHz()), static_cast<int>(kAudioBlockSamples));
}

WebHost::~WebHost() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
  if (activeHost == this) activeHost = nullptr;
}

std::int64_t WebHost::microsecondsNow() const {
  return static_cast<std::int64_t>((emscripten_get_now() - startMs_) * 1000.0);
}

Cycles WebHost::now() {
  return cyclesAfter(static_cast<std::uint64_t>(std::max<std::int64_t>(0, microsecondsNow())), kMicrosecondsPerSecond);
}

bool WebHost::keyDown(const WebKeyEvent& event) {
  const std::optional<std::string> entry = translateWebKeyDown(event);
  if (!entry) return false;
  keyboard_.press(*entry);
  cantorivelle_wake();
  return pageKeepsKey(event);
}

std::size_t WebHost::fillAudio(std::size_t count) {
  count = std::min(count, audioBlock_.size());
  std::int16_t samples[kAudioBlockSamples];
  const std::size_t taken = speaker_.take(samples, count);
  for (std::size_t i = 0; i < taken; ++i) audioBlock_[i] = samples[i] / 32768.0f;
  if (taken > 0) cantorivelle_wake();
  drainingByClock_ = false;
  return taken;
}

void WebHost::samplesPlayed(std::size_t count) {
  samplesPlayed_ += count;
  followTones();
}

void WebHost::followTones() {
  for (std::size_t started = speaker_.tonesSoundingBy(samplesPlayed_); started > 0; --started) toneStarted();
}

void WebHost::drainByClock() {
  if (cantorivelle_audio_allowed()) {
    drainingByClock_ = false;
    return;
  }
  const std::int64_t nowUs = microsecondsNow();
  if (!drainingByClock_) {
    drainingByClock_ = true;
    drainStartUs_ = nowUs;
    drainedSamples_ = 0;
  }
  const auto due = static_cast<std::uint64_t>(nowUs - drainStartUs_) * speaker_.rateHz() / 1000000u;
  std::int16_t discard[kAudioBlockSamples];
  while (drainedSamples_ < due) {
    const std::size_t taken = speaker_.take(discard, std::min<std::uint64_t>(kAudioBlockSamples, due - drainedSamples_));
    if (taken == 0) {
      drainedSamples_ = due;  // nothing was there to play: the clock runs on from here
      break;
    }
    drainedSamples_ += taken;
    samplesPlayed_ += taken;  // as good as played: the sound is held off
  }
  followTones();
}

void WebHost::yieldToPage(int timeoutMs) {
  present();
  if (speaker_.buffered() > 0) cantorivelle_audio_pending();
  cantorivelle_wait_for_event(timeoutMs);
  if (abandoned_) throw RunAbandoned{};
  drainByClock();
}

void WebHost::abandonRun() {
  abandoned_ = true;
  cantorivelle_wake();
}

void WebHost::holdFinalPicture(const std::optional<ScreenSnapshot>& finalScreen) {
  if (finalScreen && !pictureHeld_) {
    ScreenImage image = renderScreen(*finalScreen, &font_);
    toCanvasOrder(image.pixels, image.pixels.size());
    cantorivelle_present(image.pixels.data(), image.width, image.height);
  }
  pictureHeld_ = true;
}

void WebHost::present() {
  if (pictureHeld_ || display_ == nullptr || !shown_.mustDraw(*display_, now())) return;
  const bool textMode = display_->mode() == DisplayMode::text;
  const bool blink = shown_.blinkPhase();
  int width = Framebuffer::kWidth;
  int height = Framebuffer::kHeight;
  if (textMode) {
    width = kTextPixelWidth;
    height = kTextPixelHeight;
    renderText(display_->text().cells(), font_, blink, pixels_.data());
  } else {
    pixels_.resize(std::max<std::size_t>(pixels_.size(), static_cast<std::size_t>(width) * height));
    expandFramebuffer(display_->graphics(), pixels_.data());
  }
  toCanvasOrder(pixels_, static_cast<std::size_t>(width) * height);
  cantorivelle_present(pixels_.data(), width, height);
}

bool WebHost::waitForOutput() {
  yieldToPage(kPollMs);
  return true;
}

bool WebHost::waitForClock(Cycles deadline) {
  const Cycles current = now();
  const auto leftMs = static_cast<std::int64_t>((deadline - std::min(deadline, current)) * 1000 / kTimerInputHz);
  yieldToPage(static_cast<int>(std::clamp<std::int64_t>(leftMs, 0, kPollMs)));
  return true;
}

int WebHost::idleWaitMs(Cycles current, Cycles deadline) const {
  // Samples still to play are looked after now and then; otherwise only the
  // deadline and blinking text need the program before a key comes.
  int timeoutMs = speaker_.buffered() > 0 ? kIdleReadMs : kQuietWaitMs;
  Cycles until = deadline;
  if (display_ != nullptr) until = std::min(until, ShownPicture::nextChange(*display_, current));
  if (until != kNever) {
    const auto leftMs = static_cast<std::int64_t>((until - std::min(until, current)) * 1000 / kTimerInputHz);
    timeoutMs = static_cast<int>(std::clamp<std::int64_t>(leftMs + 1, 1, timeoutMs));
  }
  return timeoutMs;
}

void WebHost::catchUp() {
  speaker_.catchUp();
  while (cantorivelle_audio_allowed() && static_cast<std::size_t>(cantorivelle_audio_queued()) > kAudioLeadSamples) {
    yieldToPage(kPollMs);
  }
}

void WebHost::silenceSpeaker() {
  speaker_.silence();
  catchUp();
}

void WebHost::displayChanged() {
  catchUp();
  shown_.changed();
}

void WebHost::waitForKeyPress(Cycles deadline) {
  catchUp();
  present();
  if (passTimedWaits_ && deadline != kNever) return;
  const std::uint64_t pressesBefore = keyboard_.pressCount();
  while (keyboard_.pressCount() == pressesBefore) {
    const Cycles current = now();
    if (current >= deadline) return;
    yieldToPage(idleWaitMs(current, deadline));
  }
}

std::optional<std::string> WebHost::readKey() {
  catchUp();
  present();  // what the last key drew goes on the screen before anything else
  if (keyboard_.empty()) yieldToPage(idleWaitMs(now(), kNever));
  return keyboard_.take();
}

void WebHost::closeAudio() {
  const double giveUpMs = emscripten_get_now() + kCloseAudioMs;
  while (speaker_.buffered() > 0 && emscripten_get_now() < giveUpMs) yieldToPage(kPollMs);
  present();
}

}  // namespace cantorivelle

// The page's audio asks for its samples here: up to `count` of them go into
// the block, and the number taken comes back.
extern "C" EMSCRIPTEN_KEEPALIVE int cantorivelle_fill_audio(int count) {
  if (cantorivelle::activeHost == nullptr || count <= 0) return 0;
  return static_cast<int>(cantorivelle::activeHost->fillAudio(static_cast<std::size_t>(count)));
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* cantorivelle_audio_block() {
  return cantorivelle::activeHost == nullptr ? nullptr : cantorivelle::activeHost->audioBlock();
}

// How the page's picture grows into a box of the page (device pixels), as
// the window's does: the 4:3 area (x, y, width, height) and the whole
// multiples (x, y) of the source, in six ints.
extern "C" EMSCRIPTEN_KEEPALIVE const int* cantorivelle_sharp_scaling(int sourceWidth, int sourceHeight, int boxWidth,
                                                                      int boxHeight) {
  static int result[6];
  const cantorivelle::SharpScaling scaling = cantorivelle::sharpScaling(sourceWidth, sourceHeight, boxWidth, boxHeight);
  const cantorivelle::PictureArea& area = scaling.area;
  const int values[6] = {area.x, area.y, area.width, area.height, scaling.wholeX, scaling.wholeY};
  std::copy(std::begin(values), std::end(values), result);
  return result;
}
