// Writes the title screen as the simulated machine renders it (720 x 400),
// for comparing with what the window shows. Usage: title_reference FILE.png
#include <cstdio>
#include <string>

#include "files/font_file.h"
#include "files/output_file.h"
#include "formats/png_encoder.h"
#include "hosts/sim/sim_host.h"
#include "machine/screen_image.h"
#include "program/program_state.h"
#include "program/run_sequence.h"

int main(int argc, char** argv) {
  using namespace cantorivelle;
  if (argc != 2) {
    std::fprintf(stderr, "usage: title_reference FILE.png\n");
    return 2;
  }
  struct TitleShown {};
  SimHost host;
  DisplayServices io(host);
  io.onTimedWait([&](int) { throw TitleShown{}; });
  ProgramState state;
  try {
    runProgram(state, io);
  } catch (const TitleShown&) {
  }
  ScreenSnapshot screen;
  screen.text = io.text().cells();
  const ConsoleFont font = ConsoleFont::builtIn();
  const ScreenImage image = renderScreen(screen, &font);
  writeOutputFile(argv[1], encodePng(image.width, image.height, image.pixels.data()));
  return 0;
}
