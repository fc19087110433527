/*
 * Passes each notice to standard error first, then decides whether it also needs a dialog, and of
 * which kind. showDialogs settles whether dialogs are used and showIn which window carries them.
 * The document name is remembered, so a melody kept before the window opens still reaches its
 * title.
 */
#include "main/window_notices.h"

#include <unistd.h>

#include <cstdlib>

#include "main/ending_signals.h"
#include "main/window_loader.h"

namespace cantorivelle {

void WindowNotices::showDialogs(bool windowRun) {
  const char* noDialogs = std::getenv("CANTORIVELLE_NO_DIALOGS");
  // An empty CANTORIVELLE_NO_DIALOGS counts as unset.
  dialogs_ = windowRun && isatty(STDERR_FILENO) == 0 && (noDialogs == nullptr || *noDialogs == '\0');
}

void WindowNotices::showIn(WindowHost* window) {
  window_ = window;
  if (window_ != nullptr && !documentName_.empty()) window_->setDocumentName(documentName_);
}

void WindowNotices::notice(const std::string& text, NoticeKind kind) {
  standardError_.notice(text, kind);
  if (!dialogs_ || kind == NoticeKind::information) return;
  const MessageKind messageKind = kind == NoticeKind::error ? MessageKind::error : MessageKind::warning;
  if (window_ != nullptr) {
    window_->showMessage(messageKind, text);
  } else {
    // No run is going on: a signal that ends the program ends it at once, dialog and all.
    endProcessOnEndingSignal(true);
    showMessageWithoutWindow(messageKind, text);
    endProcessOnEndingSignal(false);
  }
}

void WindowNotices::melodyKeptIn(const std::string& path) {
  // Only the last part of the path is kept: "tunes/song.mid" gives "song.mid".
  documentName_ = std::filesystem::path(path).filename().string();
  if (window_ != nullptr) window_->setDocumentName(documentName_);
}

}  // namespace cantorivelle
