/*
 * Writes each message as one flushed line, whatever its kind, and holds the shared standard error
 * instance.
 */
#include "main/notices.h"

#include <iostream>

namespace cantorivelle {

void StreamNotices::notice(const std::string& text, NoticeKind) { out_ << "cantorivelle: " << text << '\n' << std::flush; }

Notices& standardErrorNotices() {
  static StreamNotices standardError(std::cerr);
  return standardError;
}

}  // namespace cantorivelle
