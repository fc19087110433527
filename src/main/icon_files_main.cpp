// Writes the application icon's files for the hicolor theme:
//   icon_files FOLDER NAME   makes FOLDER/NxN/apps/NAME.png for each size and
//                            FOLDER/scalable/apps/NAME.svg
#include <filesystem>
#include <iostream>
#include <vector>

#include "files/output_file.h"
#include "formats/png_encoder.h"
#include "icon/app_icon.h"

int main(int argc, char** argv) {
  // argc counts the program's own name, so 3 means exactly two arguments.
  if (argc != 3) {
    std::cerr << "usage: icon_files FOLDER NAME\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  try {
    // Size 16, for example, goes to FOLDER/16x16/apps/NAME.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const auto apps = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      // Makes missing parents too and accepts folders that exist, so the tool can run again over
      // its own output.
      std::filesystem::create_directories(apps);
      // A temporary from appIconPixels lasts until the full statement ends, so data() stays valid
      // while encodePng reads it.
      cantorivelle::writeOutputFile((apps / (name + ".png")).string(), cantorivelle::encodePng(size, size, cantorivelle::appIconPixels(size).data()));
    }
    const auto scalable = folder / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    const std::string svg = cantorivelle::appIconSvg();
    cantorivelle::writeOutputFile((scalable / (name + ".svg")).string(), std::vector<std::uint8_t>(svg.begin(), svg.end()));
  } catch (const std::exception& error) {
    // The first failure ends the work; files written before it stay.
    std::cerr << "icon_files: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
