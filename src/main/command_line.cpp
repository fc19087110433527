/*
 * Parses the command line with CLI11 into RunOptions. Some options are bound straight to the
 * result; those that need a check or a conversion first land in local variables and are copied
 * over after the parse. Help and version are printed and give no options, while a wrong line is
 * thrown as a UsageError with the short usage. The checks after the parse run in order, and the
 * first that fails decides the message.
 */
#include "main/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "files/quoted_path.h"
#include "machine/console_font.h"
#include "main/composed_run.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// After a wrong command line, what the user needs to go on, not the whole help.
constexpr const char* kShortUsage =
    "Usage: cantorivelle [OPTIONS] [FILE]\nTry 'cantorivelle --help' for more information.\n";

// The help names each option's argument, and leaves out CLI11's lists of
// the options each one excludes (the message of a wrong command line says it).
class OptionsFormatter : public CLI::Formatter {
 public:
  // Positionals, flags (type size 0) and options without a type name get no argument text; the
  // others get a space and the type name, such as " FILE".
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_positional() || option->get_type_size() == 0 || option->get_type_name().empty()) return {};
    return " " + option->get_type_name();
  }
};

// Whether `text` is one of the program's own options ("--headless",
// "--notes=3"): a file name forgotten before it would take it as the name.
bool isOwnOption(const CLI::App& app, const std::string& text) {
  // A lone "-" is no option here, because the output options take it as standard output.
  if (text.size() < 2 || text[0] != '-') return false;
  // Without an '=', find gives npos and substr keeps the whole text; "--notes=3" is compared as
  // "--notes".
  const std::string name = text.substr(0, text.find('='));
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& longName : option->get_lnames()) {
      if (name == "--" + longName) return true;
    }
    for (const std::string& shortName : option->get_snames()) {
      if (name == "-" + shortName) return true;
    }
  }
  return false;
}

// --notes N: a whole number, at least 1.
int noteLimitOf(const std::string& text, const std::string& usage) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On overflow from_chars still moves past the digits, so "99999999999" is reported as too large,
  // while "99999999999x" falls through to the next check.
  if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
    throw UsageError("--notes: N is too large (at most " + std::to_string(INT_MAX) + ")", usage);
  }
  // Empty text, a leading space and a plus sign are refused here too, since from_chars accepts
  // none of them.
  if (error != std::errc() || end != text.data() + text.size()) throw UsageError("--notes: N must be a whole number", usage);
  if (value < 1) throw UsageError("--notes: N must be 1 or more", usage);
  return value;
}

// The editor's keys, and the window's own, as --help lists them from their
// tables, in lines of at most `width` characters.
std::string editorKeysHelp(std::size_t width) {
  std::vector<std::string> entries;
  for (const EditorKey& key : kEditorKeys) entries.push_back(std::string(key.named) + ": " + std::string(key.does));
  for (const EditKeyHelp& key : kEditKeys) {
    entries.push_back(std::string(key.named) + ": " + std::string(key.briefly));
  }
  std::string text = "Keys:";
  // Index in `text` where the current line begins, so text.size() - lineStart is that line's
  // length.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The mark is joined to the entry before it is split, so it counts in the width of the last
    // word and never starts a line.
    const std::string entry = entries[i] + (i + 1 == entries.size() ? "." : ";");
    for (std::size_t at = 0; at < entry.size();) {
      // For the last word find gives npos; the minimum turns that into the entry's end, and `at`
      // then passes it and ends the loop.
      const std::size_t end = std::min(entry.find(' ', at), entry.size());
      const std::string_view word = std::string_view(entry).substr(at, end - at);
      // The 1 is the space before the word: with a width of 104, a line of 100 characters takes a
      // word of 3 but not one of 4. Words are never split, so one longer than the width would
      // stand on a line of its own and exceed it.
      if (text.size() - lineStart + 1 + word.size() > width) {
        text += '\n';
        lineStart = text.size();
      } else {
        text += ' ';
      }
      text += word;
      at = end + 1;
    }
  }
  return text;
}

}  // namespace

// Returns the error for the caller to throw; kShortUsage is local to this source file, so the
// usage text is added here.
UsageError transcriptSharesStandardOutput(const std::string& option) {
  return UsageError("--describe writes to standard output, so " + option + " cannot write there too", kShortUsage);
}

// Returns nullopt once help or version has been printed, which leaves nothing to run. CLI11 keeps
// references to the variables bound below, so they must stay in place until the parse is over.
std::optional<RunOptions> parseCommandLine(int argc, const char* const* argv) {
  RunOptions options;
  CLI::App app{"Cantorivelle: write a melody on the staves, then hear it on the PC speaker.", "cantorivelle"};
  app.formatter(std::make_shared<OptionsFormatter>());
  app.footer(
      "Every melody written in the window is kept as it is written: after each fixed note, as a Standard MIDI\n"
      "File in Cantorivelle/ in the Music folder (XDG_MUSIC_DIR, as xdg-user-dir MUSIC gives it: ~/Music/), or\n"
      "where none is set in $XDG_DATA_HOME/cantorivelle/melodies/ (~/.local/share/cantorivelle/melodies/); one\n"
      "new file a run, named by its start time (2026-12-24-091502.mid). At the end, standard error names it.\n"
      "The newest kept melody is looked for in both folders by --continue. A run that fixes no note keeps\n"
      "nothing; a headless run keeps nothing without --keep.\n"
      "\n" +
      editorKeysHelp(104) +
      "\nA white key of a MIDI keyboard (--midi-in) from F2 to G5 fixes that note with the value chosen by b,\n"
      "n or c.");
  app.set_version_flag("--version", std::string("cantorivelle ") + CANTORIVELLE_VERSION);
  app.add_flag("--headless", options.headless,
               "Run on the simulated machine: no window, no sound card, keys from standard input");
  // One index links paths, given and kOutputOptions throughout. The arrays have a fixed size, so
  // the strings bound to CLI11 do not move as options are added.
  std::array<std::string, std::size(kOutputOptions)> paths;
  std::array<CLI::Option*, std::size(kOutputOptions)> given{};
  for (std::size_t i = 0; i < std::size(kOutputOptions); ++i) {
    given[i] = app.add_option(kOutputOptions[i].name, paths[i], std::string(kOutputOptions[i].help) +
                                                                    " (- for standard output)")
                   ->type_name("FILE");
  }
  CLI::Option* open =
      app.add_option("--open", options.openPath,
                     "Reopen the melody of a MIDI file: its notes are typed into the editor before any key")
          ->type_name("FILE");
  // Bound as text, so CLI11 makes no number check and noteLimitOf words the errors.
  std::string noteLimit;
  CLI::Option* notes =
      app.add_option("--notes", noteLimit, "With --open, FILE or --continue, reopen only the first N notes of the melody")
          ->type_name("N");
  // An exclusion in CLI11 works both ways, so naming it on one option of a pair is enough.
  CLI::Option* continueLast =
      app.add_flag("--continue", options.continueLast, "Reopen the newest kept melody, as --open does")
          ->excludes(open);
  std::string lonePath;
  CLI::Option* lone = app.add_option("FILE", lonePath, "A MIDI file to open: the same as --open FILE")
      ->type_name("FILE")
      ->excludes(open)
      ->excludes(continueLast);
  bool keepFlag = false;
  bool noKeepFlag = false;
  CLI::Option* keep = app.add_flag("--keep", keepFlag, "Keep the melody as it is written, also in a headless run");
  app.add_flag("--no-keep", noKeepFlag, "Keep nothing of the melody unless an output option asks for it")
      ->excludes(keep);
  app.add_flag("--integer-scaling", options.integerScaling,
               "Enlarge the window's picture by whole multiples only, with black borders");
  app.add_flag("--describe", options.describe,
               "Tell what the screen shows, in French, one line per change on standard output (for a screen "
               "reader or a braille display)");
  CLI::Option* midiIn =
      app.add_option("--midi-in", options.midiInPath,
                     "Write notes from a MIDI keyboard, in the window: the raw MIDI device it makes, such as "
                     "/dev/snd/midiC1D0")
          ->type_name("DEVICE");
  std::string fontPath;
  CLI::Option* font =
      app.add_option("--font", fontPath, "An 8x16 PSF console font for the text screens instead of the built-in one")
          ->type_name("FILE");
  // Words it does not know are said in its own words below, with the way to name such a file.
  app.allow_extras();
  // The help and version exceptions derive from ParseError, so their handlers must come first;
  // otherwise --help would end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return std::nullopt;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << '\n';
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what(), kShortUsage);
  }
  std::vector<std::string> extras = app.remaining();
  // CLI11 leaves the "--" that ends the options among the extras.
  std::erase(extras, std::string("--"));
  if (!extras.empty()) {
    const std::string& extra = extras.front();
    // A lone "-" is treated as a surplus file name, not as an unknown option.
    if (extra.size() > 1 && extra[0] == '-') {
      throw UsageError("unknown option " + quotedPath(extra) + " (a file of that name is " +
                           quotedPath("./" + extra) + ", or given after --)",
                       kShortUsage);
    }
    throw UsageError("one file only: " + quotedPath(extra) + " is one too many", kShortUsage);
  }
  // The path is empty both when the option is absent and when it is given an empty value; count()
  // tells the two apart.
  if (open->count() > 0 && options.openPath.empty()) throw UsageError("--open: the file name is empty", kShortUsage);
  if (lone->count() > 0 && lonePath.empty()) throw UsageError("the file name is empty", kShortUsage);
  for (std::size_t i = 0; i < std::size(kOutputOptions); ++i) {
    // The "./" form in the message works because isOwnOption matches only text that starts with
    // '-'.
    if (given[i]->count() > 0 && isOwnOption(app, paths[i])) {
      throw UsageError(std::string(kOutputOptions[i].name) + " needs a file name, not the option " +
                           quotedPath(paths[i]) + " (" + quotedPath("./" + paths[i]) + " names a file of that name)",
                       kShortUsage);
    }
  }
  // The outputs follow the order of kOutputOptions, whatever their order on the command line.
  for (std::size_t i = 0; i < std::size(kOutputOptions); ++i) {
    if (given[i]->count() > 0) options.outputs.push_back({kOutputOptions[i].kind, kOutputOptions[i].name, paths[i]});
  }
  if (notes->count() > 0) options.noteLimit = noteLimitOf(noteLimit, kShortUsage);
  if (font->count() > 0) options.fontPath = fontPath;
  // FILE excludes --open, so this replaces no other path. It must come before the --notes check
  // below, which looks at openPath for both forms.
  if (lone->count() > 0) options.openPath = lonePath;
  // With neither flag given, keepMelody stays as RunOptions set it; the exclusion rules out both
  // at once.
  if (keepFlag) options.keepMelody = true;
  if (noKeepFlag) options.keepMelody = false;
  if (midiIn->count() > 0 && options.headless) {
    throw UsageError("--midi-in needs the window: a headless run reads its keys from standard input only",
                     kShortUsage);
  }
  if (midiIn->count() > 0 && options.midiInPath.empty()) throw UsageError("--midi-in needs a device", kShortUsage);
  // --continue has set no path at this point, so its flag is tested as well.
  if (options.noteLimit && options.openPath.empty() && !options.continueLast) {
    throw UsageError("--notes needs a melody to reopen: --open FILE, FILE or --continue", kShortUsage);
  }
  return options;
}

}  // namespace cantorivelle
