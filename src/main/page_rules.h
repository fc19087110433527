#pragma once
// What the page shows of the program's rules, from the program's own tables:
// the editor's keys (its line of keys and its on-screen keys) and the files a
// run leaves, by the names the page offers them under. The page reads them
// from the WebAssembly module once it has started.
#include <string>
#include <string_view>

#include "main/command_line.h"

namespace cantorivelle {

struct DownloadFile {
  OutputKind kind;
  std::string_view name;
  std::string_view mediaType;
};

// In the order the page offers them.
inline constexpr DownloadFile kDownloadFiles[] = {
    {OutputKind::midi, "melody.mid", "audio/midi"},
    {OutputKind::musicXml, "melody.musicxml", "application/vnd.recordare.musicxml+xml"},
    {OutputKind::wav, "melody.wav", "audio/wav"},
    {OutputKind::screenshot, "melody.png", "image/png"},
};

// The rules as a JSON object: {"keys": [{key, code, shown, briefly, touchLabel}...],
// "passWait": {the same, for Shift}, "editKeys": [{shown, briefly}...] (undo and redo),
// "downloads": [{name, type}...], "melodyFile": name}.
std::string pageRulesJson();

}  // namespace cantorivelle
