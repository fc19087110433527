#include "hosts/sdl/window_events.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/sdl_keymap.h"

namespace cantorivelle {
namespace {

// Without the display's connection to wait on, the wait looks at redirected
// input this often.
constexpr int kBlindWaitMs = 10;

int millisecondsUntil(WallClock::TimePoint until) {
  if (until == WallClock::TimePoint::max()) return -1;
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounded up, so that a wait does not end just before its deadline.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<std::int64_t>(ms, 1 << 30));
}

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

bool WindowEvents::handlePending() {
  bool any = false;
  const bool ran = withDisplay([&] {
    SDL_PumpEvents();
    // Takes what is queued without asking the display server again for each event.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      handle(event);
      any = true;
    }
  });
  if (!ran) {
    quitRequested_ = true;  // the display went away: the run ends as at SIGTERM
    return true;
  }
  return any;
}

void WindowEvents::waitUntil(WallClock::TimePoint until, int alsoFd) {
  if (displayLost()) {
    quitRequested_ = true;
    return;
  }
  int timeoutMs = millisecondsUntil(until);
  const int displayFd = screen_.displayFd();
  if (displayFd >= 0) {
    // The display's socket, and redirected input when asked. SDL has just
    // taken every event Xlib had read, so the socket tells of any new one.
    // (SDL's own wait would, on a socket the server has closed, go round
    // until its timeout.)
    pollfd sources[] = {{displayFd, POLLIN, 0}, {alsoFd, POLLIN, 0}};
    poll(sources, alsoFd >= 0 ? 2 : 1, timeoutMs);  // a signal (SIGTERM) ends it early too
    handlePending();
    return;
  }
  if (alsoFd >= 0) {
    if (timeoutMs < 0 || timeoutMs > kBlindWaitMs) timeoutMs = kBlindWaitMs;
    pollfd input{alsoFd, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) timeoutMs = 0;
  }
  // SDL waits on the display's socket itself, and wakes for events other threads push.
  withDisplay([&] {
    SDL_Event event;
    if (timeoutMs != 0 && SDL_WaitEventTimeout(&event, timeoutMs)) handle(event);
  });
  handlePending();
}

}  // namespace cantorivelle
