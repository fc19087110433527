/*
 * Hooks into stop reports: parts "a" and "b" reach `notices` as "a b"; `notices` is captured by
 * reference and must outlive the callback.
 */
#include "main/stop_notice.h"

namespace cantorivelle {

void noticeStopReports(DisplayServices& io, Notices& notices) {
  io.onStopReport([&notices](const StopReport& report) {
    std::string line;
    for (const std::string& part : report.message) line += (line.empty() ? "" : " ") + part;
    notices.notice(line, NoticeKind::error);
  });
}

}  // namespace cantorivelle
