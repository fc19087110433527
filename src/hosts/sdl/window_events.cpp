#include "hosts/sdl/window_events.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "hosts/sdl/display_calls.h"
#include "hosts/sdl/sdl_keymap.h"

namespace cantorivelle {
namespace {

// Without the display's connection to wait on, the wait looks at redirected
// input this often, and for an ending signal at least this often.
constexpr int kBlindInputWaitMs = 10;
constexpr int kBlindEndingWaitMs = 100;
// Events taken from the display in one call.
constexpr int kEventsATake = 64;

int millisecondsUntil(WallClock::TimePoint until) {
  if (until == WallClock::TimePoint::max()) return -1;
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounded up, so that a wait does not end just before its deadline.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<std::int64_t>(ms, 1 << 30));
}

// The shorter of a wait (-1: for ever) and `longestMs`.
int shorterWait(int timeoutMs, int longestMs) { return timeoutMs < 0 ? longestMs : std::min(timeoutMs, longestMs); }

}  // namespace

void WindowEvents::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      screen_.changed();
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      if (!keysFromInput_ && keysym.sym == SDLK_z && (keysym.mod & KMOD_CTRL) && !(keysym.mod & KMOD_ALT)) {
        // Counted as a press, as Ctrl alone is, but never read by the program.
        editKey_ = (keysym.mod & KMOD_SHIFT) ? EditKey::redo : EditKey::undo;
        entriesBeforeEditKey_ = keyboard_.size();
        keyboard_.press("");
        suppressedText_.clear();
        break;
      }
      if (isFullScreenToggle(event.key.keysym)) {
        screen_.toggleFullScreen();
        suppressedText_.clear();
        break;
      }
      const KeyDownTranslation key = translateKeyDown(event.key.keysym);
      suppressedText_ = key.suppressedText;
      // Counted with no text when the keys the program reads come from
      // standard input, or when its text arrives with the text input event.
      const bool entry = !keysFromInput_ && key.kind == KeyDownTranslation::Kind::entry;
      keyboard_.press(entry ? key.text : "");
      break;
    }
    case SDL_TEXTINPUT: {
      const std::string text = event.text.text;
      if (!suppressedText_.empty() && text == suppressedText_) {
        suppressedText_.clear();
        break;
      }
      suppressedText_.clear();
      if (keysFromInput_) break;
      for (const char byte : textInputToCp437(event.text.text)) keyboard_.enqueue(std::string(1, byte));
      break;
    }
    default:
      break;
  }
}

void WindowEvents::takeEndingBytes() {
  if (ending_.fd < 0) return;
  char bytes[64];
  while (read(ending_.fd, bytes, sizeof bytes) > 0) quitRequested_ = true;
}

void WindowEvents::serviceDevice(short revents) {
  if (deviceFd_ < 0 || (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
  if (!deviceReadable_()) {
    deviceFd_ = -1;
    deviceReadable_ = nullptr;
  }
}

bool WindowEvents::handlePending() {
  takeEndingBytes();
  if (deviceFd_ >= 0) {
    pollfd device{deviceFd_, POLLIN, 0};
    if (poll(&device, 1, 0) > 0) serviceDevice(device.revents);
  }
  bool any = false;
  SDL_Event events[kEventsATake];
  for (;;) {
    const int count = displayPumpEvents(events, kEventsATake);
    if (count < 0) {
      quitRequested_ = true;  // the display went away: the run ends as at SIGTERM
      return true;
    }
    // Handled once the call to the display has returned (display_calls.h).
    for (int i = 0; i < count; ++i) handle(events[i]);
    any = any || count > 0;
    if (count < kEventsATake) return any;
  }
}

void WindowEvents::waitUntil(WallClock::TimePoint until, int alsoFd) {
  if (displayLost()) quitRequested_ = true;
  if (quitRequested()) return;
  int timeoutMs = millisecondsUntil(until);
  // The display's socket when there is one, redirected input when asked,
  // and the ending signals' pipe.
  pollfd sources[4];
  nfds_t count = 0;
  const int displayFd = screen_.displayFd();
  if (displayFd >= 0) sources[count++] = {displayFd, POLLIN, 0};
  if (alsoFd >= 0) sources[count++] = {alsoFd, POLLIN, 0};
  if (ending_.fd >= 0) sources[count++] = {ending_.fd, POLLIN, 0};
  if (deviceFd_ >= 0) sources[count++] = {deviceFd_, POLLIN, 0};
  if (displayFd >= 0) {
    // SDL has just taken every event Xlib had read, so the socket tells of
    // any new one. (SDL's own wait would, on a socket the server has
    // closed, go round until its timeout.)
    poll(sources, count, timeoutMs);  // a signal ends it early too
    handlePending();
    return;
  }
  // Without the display's socket, SDL waits for the next event itself (and
  // wakes for events other threads push), a short time when something else
  // may come meanwhile.
  if (alsoFd >= 0 || deviceFd_ >= 0) timeoutMs = shorterWait(timeoutMs, kBlindInputWaitMs);
  if (ending_.fd >= 0 || ending_.requested != nullptr) timeoutMs = shorterWait(timeoutMs, kBlindEndingWaitMs);
  if (count > 0 && poll(sources, count, 0) > 0) timeoutMs = 0;
  SDL_Event event;
  const int came = timeoutMs != 0 ? displayWaitEvent(&event, timeoutMs) : 0;
  if (came > 0) handle(event);
  handlePending();
}

}  // namespace cantorivelle
