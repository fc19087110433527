/*
 * Prints the opening text screens line by line, each colour set before the lines it applies to,
 * with waits that hold the text in view. The title screen does not clear the display first; the
 * instruction screen does.
 */
#include "program/text_screens.h"

#include "machine/palette.h"

namespace cantorivelle {
namespace {

void printEmptyLines(DisplayServices& io, int count) {
  // Empty lines are what places the text vertically, so a changed count shifts everything printed
  // after it.
  for (int i = 0; i < count; ++i) io.printLine("");
}

}  // namespace

void showTitleScreen(DisplayServices& io) {
  io.setTextColour(kGreen);
  printEmptyLines(io, 2);
  io.printLine("                             C A N T O R I V E L L E");
  printEmptyLines(io, 11);
  io.setTextColour(kYellow);
  io.printLine("                    Programme écrit par l'équipe Cantorivelle");
  io.printLine("                     Copyright (c) 2026. Tous droits réservés.");
  printEmptyLines(io, 4);
  io.setTextColour(kRed);
  io.printLine("                            Veuillez attendre ....");
  io.waitSecondsOrKey(5);
}

void showInstructionScreen(DisplayServices& io) {
  io.clearScreen();
  printEmptyLines(io, 2);
  io.setTextColour(kGreen);
  io.printLine("                   Ajouter une note ..............ESPACE.");
  io.printLine("                   Monter d'un ton ...............Pavé num. 8.");
  io.printLine("                   Baisser d'un ton ..............Pavé num. 2.");
  io.printLine("                   Terminer la musique ...........Touche S");
  // "Touch Q" beside "Touche S" is the original program's own text, kept as it stands.
  io.printLine("                   Quitter Cantorivelle ..........Touch Q");
  printEmptyLines(io, 1);
  // The key list stands alone during this wait; the red line appears only after it, and the second
  // wait holds both.
  io.waitSecondsOrKey(2);
  printEmptyLines(io, 1);
  io.setTextColour(kRed);
  io.printLine("                          Veuillez attendre ....");
  printEmptyLines(io, 2);
  io.waitSecondsOrKey(5);
}

}  // namespace cantorivelle
