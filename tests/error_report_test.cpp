/*
 * Passes display calls a bad argument and follows the error to its end: exit status 5, one line on
 * the notice stream and a message on the text screen. The call runs inside reportingErrors, and
 * exitStatusOf turns the way it ends into a number. The notices are connected first, so that the
 * stream is listening when the error comes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "hosts/sim/sim_host.h"
#include "machine/display_services.h"
#include "main/stop_notice.h"
#include "program/error_report.h"
#include "support.h"

namespace cantorivelle {
namespace {

TEST(IllegalFunctionCall, OutOfRangeArgumentsReportError5OnScreenAndStandardError) {
  struct Case {
    const char* what;
    void (*call)(DisplayServices&);
  };
  const Case cases[] = {
      {"setTextColour", [](DisplayServices& io) { io.setTextColour(32); }},
      {"drawLine", [](DisplayServices& io) { io.drawLine(0, 0, 40000, 0); }},
      {"fillBox", [](DisplayServices& io) { io.fillBox(0, 0, 10, 10, 16); }},
      {"drawBox", [](DisplayServices& io) { io.drawBox(0, NAN, 10, 10); }},
      {"playTone", [](DisplayServices& io) { io.playTone(20, 3); }},
  };
  for (const Case& c : cases) {
    SimHost host;
    DisplayServices io(host);
    // Asked for before the error, because the message is read from the kept screen: the live one
    // is blank by then.
    io.keepFinalScreen(true);
    io.enterGraphicsMode();
    std::ostringstream notices;
    StreamNotices noticeStream(notices);
    noticeStopReports(io, noticeStream);
    const auto status = exitStatusOf([&] { reportingErrors(io, [&] { c.call(io); }); });
    EXPECT_EQ(status, 5) << c.what;
    const std::string err = notices.str();
    EXPECT_EQ(err.rfind(std::string("cantorivelle: Appel de fonction interdit dans ") + c.what, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    ASSERT_TRUE(io.finalScreen().has_value());
    const ScreenSnapshot& screen = *io.finalScreen();
    EXPECT_EQ(screen.mode, DisplayMode::text);
    auto row = [&](int r) { return testing::rowText(screen.text, r); };
    EXPECT_EQ(row(0), "Appel de fonction interdit");
    // Only the start of the row is compared: "dans " is 5 characters, so drawBox compares 12.
    EXPECT_EQ(row(1).substr(0, 5 + std::string(c.what).size()), std::string("dans ") + c.what);
    EXPECT_EQ(row(2), "");
    // 0x8A is e with a grave accent in code page 437; the escape stops at the m, which is no hex
    // digit.
    EXPECT_EQ(row(3), "Appuyez sur une touche pour retourner au syst\x8Ame");
    EXPECT_EQ(io.mode(), DisplayMode::text);
    EXPECT_EQ(testing::rowText(io.text().cells(), 0), "") << "cleared once a key is pressed";
  }
}

}  // namespace
}  // namespace cantorivelle
