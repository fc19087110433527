/*
 * Turns an IllegalFunctionCall thrown inside `part` into a stop report naming where it happened,
 * and hands it to `io`; other exceptions pass through to the caller.
 */
#include "program/error_report.h"

namespace cantorivelle {

StopReport illegalFunctionCallReport(const std::string& where) {
  return {{"Appel de fonction interdit", "dans " + where},
          "Appuyez sur une touche pour retourner au système",
          kIllegalFunctionCallStatus};
}

void reportingErrors(DisplayServices& io, const std::function<void()>& part) {
  try {
    part();
  } catch (const IllegalFunctionCall& call) {
    io.stopWithReport(illegalFunctionCallReport(call.where));
  }
}

}  // namespace cantorivelle
