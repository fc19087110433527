#pragma once
// The messages of a run that may show a window. Each goes to standard error
// as always; warnings and errors also go to a dialog when standard error
// reaches no terminal (a run started from a menu or a file manager), over
// the window once it is open, in a dialog of its own before. The window's
// title names the kept melody.
#include <filesystem>
#include <string>

#include "hosts/sdl/window_host.h"
#include "main/notices.h"

namespace cantorivelle {

class WindowNotices final : public Notices {
 public:
  explicit WindowNotices(Notices& standardError = standardErrorNotices()) : standardError_(standardError) {}

  // Whether warnings and errors go to dialogs too: for a window run whose
  // standard error is no terminal, unless CANTORIVELLE_NO_DIALOGS is set
  // (scripts that read standard error themselves).
  void showDialogs(bool windowRun);
  // The window they go over, from when it opens to before it closes; null once it is gone.
  void showIn(WindowHost* window);

  void notice(const std::string& text, NoticeKind kind = NoticeKind::information) override;
  void melodyKeptIn(const std::string& path) override;

 private:
  Notices& standardError_;
  bool dialogs_ = false;
  WindowHost* window_ = nullptr;
  std::string documentName_;
};

}  // namespace cantorivelle
