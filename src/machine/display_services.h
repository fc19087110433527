#pragma once
// DisplayServices: the screen, keyboard, speaker and clock operations the
// program calls, over the display models and a host. Arguments are checked
// as the PC checked them: out of range stops the program with error 5.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/framebuffer.h"
#include "machine/host.h"
#include "machine/text_display.h"

namespace cantorivelle {

// Thrown to end the run, carrying the exit status, once the machine has
// been put back as the program found it. A throw, not an error: the old
// program ends from deep inside a wait or a key read, and unwinding is the
// one way out that leaves every procedure plain (no status threaded through
// each call) and still runs the destructors of the wiring above. It is not
// derived from std::exception, so no handler of errors can swallow it.
struct ProgramExit {
  int status;
};

inline constexpr int kIllegalFunctionCallStatus = 5;

// Runs `part` of the program; returns the status the program ended with in
// it, or none when it returned.
template <typename Part>
std::optional<int> exitStatusOf(Part&& part) {
  try {
    part();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return std::nullopt;
}

// Thrown by a service given an argument the PC refuses; `where` names the
// call and its arguments. The program reports it and stops.
struct IllegalFunctionCall {
  std::string where;
};

// What stops the program on an error: the message, then an empty line and
// the prompt on the text screen until a key is pressed; then the run ends
// with `status`.
struct StopReport {
  std::vector<std::string> message;
  std::string prompt;
  int status;
};

// How fast this machine counts in a bare loop: one step takes 1/60000 s, so
// the pause after each tone of the melody is a little shorter than the tone.
inline constexpr std::uint64_t kCountingStepsPerSecond = 60000;

enum class DisplayMode { text, graphics };

// The screen as it stood when the program began to end.
struct ScreenSnapshot {
  DisplayMode mode = DisplayMode::text;
  TextDisplay::Cells text = TextDisplay::blankCells();
  bool blinkOn = true;
  Framebuffer graphics;
};

class DisplayServices {
 public:
  static constexpr int kCurrentColour = -1;

  explicit DisplayServices(Host& host, TextDisplay startingText = TextDisplay());

  // Text display.
  void setTextColour(int colour);
  void printLine(std::string_view utf8Text);  // converted to code page 437
  void clearScreen();
  void waitSecondsOrKey(int seconds);

  // Graphics display.
  void enterGraphicsMode();
  void drawLine(float x1, float y1, float x2, float y2, int colour = kCurrentColour);
  void drawBox(float x1, float y1, float x2, float y2, int colour = kCurrentColour);
  void fillBox(float x1, float y1, float x2, float y2, int colour = kCurrentColour);

  // Keyboard and speaker.
  std::string readKey();
  // Keys typed ahead of the run (a melody reopened from a file): readKey
  // returns them first, before the keyboard buffer and standard input, and
  // they end no wait, so they act just as typing them in the editor would.
  void typeAhead(const std::vector<std::string>& keys) { typedAhead_.insert(typedAhead_.end(), keys.begin(), keys.end()); }
  std::size_t typedAheadLeft() const { return typedAhead_.size(); }
  void playTone(int frequencyHz, float lengthTicks);
  // A bare counting loop of `steps` steps has just run: its time passes now.
  void countingPauseRan(std::uint64_t steps);

  [[noreturn]] void endProgram();
  // The same end where the program reaches it at its top level, with nothing
  // left to unwind: it returns, and the run ends with status 0.
  void finishProgram();
  // Shows the report as the PC showed an error, waits for a key, and ends the program with its status.
  [[noreturn]] void stopWithReport(const StopReport& report);

  DisplayMode mode() const { return mode_; }
  const TextDisplay& text() const { return text_; }
  const Framebuffer& graphics() const { return graphics_; }
  // The screen as it stood when the program began to end, kept only when asked for.
  void keepFinalScreen(bool keep) { keepFinalScreen_ = keep; }
  const std::optional<ScreenSnapshot>& finalScreen() const { return finalScreen_; }
  // Whether the graphics display's pixels are drawn. A run that neither
  // shows its screen nor keeps a picture of it need not draw any: its
  // drawing calls are still checked as they come, and only the pixels and
  // the time they take are saved.
  void drawPixels(bool draw) { drawsPixels_ = draw; }

  // Called as each timed wait begins, with its seconds, when the screen
  // before it is whole; lets a test, a host or the wiring look at it then.
  // Each observer added is called, in the order added.
  void onTimedWait(std::function<void(int seconds)> observer) { waitObservers_.push_back(std::move(observer)); }
  // Called each time the program asks for a key, before it gets one: the
  // moment after a change of the program's state (a note fixed) and before
  // the next, where a host or the wiring may look at that state and keep it.
  void onKeyRead(std::function<void()> observer) { keyReadObserver_ = std::move(observer); }
  // Called as a report that stops the program is shown.
  void onStopReport(std::function<void(const StopReport&)> observer) { stopObserver_ = std::move(observer); }

 private:
  [[noreturn]] void illegalFunctionCall(const std::string& where);
  int drawingColour(int colour, const char* operation);
  void snapshotScreen();
  struct Corners {
    int x1, y1, x2, y2;
  };
  Corners pixelCorners(float x1, float y1, float x2, float y2, const char* operation);

  Host& host_;
  TextDisplay text_;
  Framebuffer graphics_;
  DisplayMode mode_ = DisplayMode::text;
  bool keepFinalScreen_ = false;
  bool drawsPixels_ = true;
  std::optional<ScreenSnapshot> finalScreen_;
  std::vector<std::function<void(int)>> waitObservers_;
  std::function<void()> keyReadObserver_;
  std::function<void(const StopReport&)> stopObserver_;
  std::deque<std::string> typedAhead_;
};

}  // namespace cantorivelle
