#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "hosts/sdl/display_calls.h"
#include "hosts/sdl/held_back_output.h"

namespace cantorivelle {
namespace {

// The longest an empty read of the keyboard sleeps: the program polling it
// learns soon enough that nothing came, and the window wakes only a few
// times a second.
constexpr Cycles kLongestIdleRead = kTimerInputHz / 4;

constexpr const char* kProgramName = "Cantorivelle";

std::uint32_t messageBoxFlags(MessageKind kind) {
  return kind == MessageKind::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
}

// Standard input counts as redirected when it is a pipe, a file or a socket;
// a terminal, or /dev/null as a desktop launcher gives it, is not.
bool standardInputRedirected() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode) || S_ISSOCK(status.st_mode);
}

// Starts SDL's video; what libraries say meanwhile follows, unless the
// caller wants it dropped.
void startVideo(bool libraryComplaintsShown = true) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // One scaled picture, redrawn only when it changes: the software renderer
  // does it in a fraction of a millisecond and spares a GPU driver's memory.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's class (X11) and app id (Wayland) name the desktop entry, so
  // that docks show its icon and group the window with its launcher. SDL 2
  // reads them from the environment only; a class the user set is kept.
  setenv("SDL_VIDEO_X11_WMCLASS", CANTORIVELLE_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", CANTORIVELLE_APP_ID, 0);
  // The program has its own handlers for the signals that end it, and tells
  // the window of them (WindowOptions); SDL's would only turn them into a quit event.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  HeldBackOutput libraryComplaints;  // without a display, the program's message comes first
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw NoDisplayError(SDL_GetError());
  // SDL falls back to drawing into memory when no display answers; a window
  // nobody can see is no window, unless that driver was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (requested == nullptr || driver != requested)) {
    SDL_Quit();
    throw NoDisplayError("no X11 or Wayland display");
  }
  if (libraryComplaintsShown) libraryComplaints.show();
}

}  // namespace

bool showMessageAlone(MessageKind kind, const std::string& text) {
  try {
    startVideo(false);  // the message alone: standard error has had it already
  } catch (const NoDisplayError&) {
    return false;
  }
  const bool shown = displayShowMessage(nullptr, messageBoxFlags(kind), kProgramName, text.c_str()) == 0;
  displayQuit();
  return shown;
}

SdlHost::SdlHost(const ConsoleFont& font, const WindowOptions& options) {
  if (standardInputRedirected()) input_.emplace(STDIN_FILENO);
  startVideo();
  try {
    screen_ = std::make_unique<WindowScreen>(font, options.integerScaling);
    events_ = std::make_unique<WindowEvents>(*screen_, input_.has_value(),
                                             EndingSignals{options.endingFd, options.endingRequested});
    speaker_ = std::make_unique<SpeakerDevice>(static_cast<SpeakerPace&>(*this));
  } catch (...) {
    screen_.reset();
    displayQuit();
    throw;
  }
}

SdlHost::~SdlHost() {
  speaker_.reset();
  events_.reset();
  screen_.reset();
  displayQuit();
}

void SdlHost::setDocumentName(const std::string& name) {
  screen_->setTitle(name + " \u2013 " + kProgramName);  // an en dash, as desktops write it
}

void SdlHost::showMessage(MessageKind kind, const std::string& text) {
  screen_->showMessage(messageBoxFlags(kind), kProgramName, text);
  screen_->changed();  // what the dialog covered is drawn again
}

void SdlHost::present() {
  if (display_ != nullptr) screen_->present(*display_, now());
}

void SdlHost::followTones() {
  for (std::size_t i = speaker_->speaker().tonesSoundingBy(speaker_->samplesTaken()); i > 0; --i) toneStarted();
}

void SdlHost::service() {
  events_->handlePending();
  speaker_->drainRecording();
  followTones();
  present();
  nextService_ = std::chrono::steady_clock::now() + screen_->refreshPeriod();
}

void SdlHost::idleUntil(Cycles deadline, bool withInput) {
  present();
  if (events_->handlePending()) return;
  speaker_->drainRecording();
  WallClock::TimePoint until = clock_.timeOf(deadline);
  if (display_ != nullptr) until = std::min(until, clock_.timeOf(ShownPicture::nextChange(*display_, now())));
  if (const auto lookAgain = speaker_->idle()) until = std::min(until, *lookAgain);
  events_->waitUntil(until, withInput ? input_->fd() : -1);
  speaker_->drainRecording();
  followTones();
  present();
  nextService_ = std::chrono::steady_clock::now() + screen_->refreshPeriod();
}

bool SdlHost::inputReadable() {
  pollfd input{input_->fd(), POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

void SdlHost::silenceSpeaker() {
  speaker_->speaker().silence();
  speaker_->speaker().catchUp();
}

void SdlHost::displayChanged() {
  speaker_->speaker().catchUp();
  screen_->changed();
}

void SdlHost::waitForKeyPress(Cycles deadline) {
  speaker_->speaker().catchUp();
  service();
  if (passTimedWaits_ && deadline != kNever) return;
  const std::uint64_t pressesBefore = events_->keyboard().pressCount();
  waitAnnouncer_.waitBegan(now(), deadline);  // a press from here on ends the wait
  while (!events_->quitRequested() && events_->keyboard().pressCount() == pressesBefore) {
    if (now() >= deadline) return;
    const bool untilInput = input_ && deadline == kNever;
    if (untilInput && (input_->ready() || inputReadable())) return;
    idleUntil(deadline, untilInput);
  }
}

std::optional<std::string> SdlHost::readRedirectedByte() {
  for (;;) {
    if (events_->quitRequested()) return std::string();
    if (const std::optional<char> byte = input_->nextBuffered()) {
      serviceIfDue();
      return std::string(1, *byte);
    }
    if (input_->ended()) return std::nullopt;
    if (!inputReadable()) idleUntil(kNever, true);  // what the keys drew is shown while more are awaited
    if (inputReadable()) input_->fill();
  }
}

std::optional<std::string> SdlHost::readKey() {
  speaker_->speaker().catchUp();
  if (input_) return readRedirectedByte();
  KeyboardBuffer& keyboard = events_->keyboard();
  if (keyboard.empty()) {
    // Nothing typed: the last key's drawing goes on the screen, then the
    // program sleeps until something happens.
    idleUntil(now() + kLongestIdleRead, false);
  } else {
    serviceIfDue();
  }
  if (!keyboard.empty()) events_->entryRead();
  return keyboard.take();
}

bool SdlHost::waitForOutput() {
  speaker_->waitForDevice();
  followTones();
  serviceIfDue();
  return !events_->quitRequested();
}

bool SdlHost::waitForClock(Cycles deadline) {
  if (events_->quitRequested()) return false;
  idleUntil(deadline, false);
  return !events_->quitRequested();
}

}  // namespace cantorivelle
