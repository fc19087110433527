#include "main/stop_notice.h"

namespace cantorivelle {

void noticeStopReports(DisplayServices& io, std::ostream& out) {
  io.onStopReport([&out](const StopReport& report) {
    out << "cantorivelle:";
    for (const std::string& line : report.message) out << ' ' << line;
    out << '\n';
  });
}

}  // namespace cantorivelle
