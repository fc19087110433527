#pragma once
// The window as the executable sees it: a host that lives in a module of its
// own, loaded only when a window opens, so that a headless run maps no SDL,
// X11, sound or D-Bus library. This header includes none of them.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/host.h"
#include "machine/speaker_timeline.h"

namespace cantorivelle {

// There is no display to open a window on, or the window cannot be had at
// all. Thrown inside the module and caught by the executable: it keeps
// default visibility, so both sides see one type.
class __attribute__((visibility("default"))) NoDisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a message box says by its icon.
enum class MessageKind { warning, error };

// Keys the old program never reads, for the wiring: Ctrl+Z and Ctrl+Shift+Z.
enum class EditKey { undo, redo };

class WindowHost : public Host {
 public:
  // Shows this machine's display.
  virtual void attach(const DisplayServices& display) = 0;
  // Receives what the device is fed, from the onset of the first tone on.
  virtual void onSamples(SpeakerTimeline::SampleConsumer consumer) = 0;
  // Lets the device play what it was given, then closes it; the last
  // samples go to the consumer.
  virtual void closeAudio() = 0;
  // Samples the device played that never reached the consumer; a recording
  // that lost some is incomplete.
  virtual std::uint64_t samplesLost() const = 0;
  // Times the device ran dry in the middle of the sound (the program, on a
  // busy machine, fell behind it) and played silence instead.
  virtual std::uint64_t soundGaps() const = 0;
  // Whether the keys of a redirected standard input ran out (the run then
  // ended as at q).
  virtual bool keysEnded() const = 0;
  // Frames shown so far, for measuring how soon a change reaches the screen.
  virtual std::uint64_t framesPresented() const = 0;
  // Names the document in the title: "NAME – Cantorivelle", as editors do.
  virtual void setDocumentName(const std::string& name) = 0;
  // A message in a dialog over the window, until the user closes it.
  virtual void showMessage(MessageKind kind, const std::string& text) = 0;
  // Waits on `fd` too, beside the window's events: `readable` is called on
  // the program thread whenever it can be read or has hung up, and returns
  // false once it is to be watched no more.
  virtual void watchDevice(int fd, std::function<bool()> readable) = 0;
  // Ctrl+Z or Ctrl+Shift+Z pressed in the window since last asked (the
  // last one counts); none while the keys come from standard input.
  virtual std::optional<EditKey> takeEditKey() = 0;
  // From now on the timed waits pass at once.
  virtual void passTimedWaits() = 0;
};

// How the window shows its picture, from the command line; and how the
// program tells it of a signal that ends the run (SIGINT, SIGTERM, SIGHUP),
// which the window then ends as the close button does, its outputs completed.
struct WindowOptions {
  bool integerScaling = false;  // whole multiples only, in black borders
  // The read end of a non-blocking pipe that the program's handler writes a
  // byte to at each ending signal; the window waits on it and empties it.
  int endingFd = -1;
  // True once an ending signal came.
  bool (*endingRequested)() = nullptr;
};

// The module's entry point: opens the window and the audio device.
// Throws NoDisplayError without a display.
using OpenWindowFunction = WindowHost* (*)(const ConsoleFont& font, const WindowOptions& options);
inline constexpr const char* kOpenWindowSymbol = "cantorivelle_open_window";
// The second: a message in a dialog of its own, before any window opened.
// False when there is no display to show it on, at once.
using ShowMessageFunction = bool (*)(MessageKind kind, const char* text);
inline constexpr const char* kShowMessageSymbol = "cantorivelle_show_message";
inline constexpr const char* kWindowModuleName = "cantorivelle-window.so";

}  // namespace cantorivelle
