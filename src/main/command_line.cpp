#include "main/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace cantorivelle {

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  RunOptions options;
  CLI::App app{"Cantorivelle: write a melody on the staves, then hear it on the PC speaker.", "cantorivelle"};
  app.set_version_flag("--version", std::string("cantorivelle ") + CANTORIVELLE_VERSION);
  app.add_flag("--headless", options.headless,
               "Run on the simulated machine: no window, no sound card, keys from standard input");
  app.add_option("--wav", options.wavPath, "Keep what the speaker plays as a 48000 Hz mono WAV file")
      ->type_name("FILE");
  app.add_option("--screenshot", options.screenshotPath, "Keep the last screen of the run as a PNG file")
      ->type_name("FILE");
  app.add_option("--midi", options.midiPath, "Keep the melody as a Standard MIDI File when the program ends")
      ->type_name("FILE");
  app.add_option("--musicxml", options.musicXmlPath, "Keep the melody as a MusicXML score when the program ends")
      ->type_name("FILE");
  app.add_option("--font", options.fontPath, "The 8x16 PSF console font for the text screens")
      ->type_name("FILE")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return {std::nullopt, 0};
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << '\n';
    return {std::nullopt, 0};
  } catch (const CLI::ParseError& error) {
    std::cerr << "cantorivelle: " << error.what() << "\n\n" << app.help();
    return {std::nullopt, kUsageStatus};
  }
  return {options, 0};
}

}  // namespace cantorivelle
