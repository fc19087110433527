/*
 * Writes the program's key and download tables as one JSON object, by appending text in a fixed
 * order. Table texts go through quoted(), while brackets, commas and member names are written by
 * hand, so a new member must bring its own comma.
 */
#include "main/page_rules.h"

#include "hosts/web/web_keymap.h"
#include "main/composed_run.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view kHex = "0123456789abcdef";
      json += "\\u00";
      json += kHex[static_cast<unsigned char>(c) >> 4];
      json += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      json += c;
    }
  }
  return json + '"';
}

std::string keyJson(std::string_view key, std::string_view code, std::string_view shown, std::string_view briefly,
                    std::string_view touchLabel) {
  return "{\"key\":" + quoted(key) + ",\"code\":" + quoted(code) + ",\"shown\":" + quoted(shown) +
         ",\"briefly\":" + quoted(briefly) + ",\"touchLabel\":" + quoted(touchLabel) + "}";
}

}  // namespace

std::string pageRulesJson() {
  std::string json = "{\"keys\":[";
  for (const EditorKey& key : kEditorKeys) {
    // The first entry is known by its address, so the loop must go by reference.
    if (&key != kEditorKeys.data()) json += ',';
    json += keyJson(key.key, webCodeOf(key.key), key.shown, key.briefly, key.touchLabel);
  }
  // Shift alone types nothing, and ends a wait of the start-up screens.
  json += "],\"passWait\":" + keyJson("Shift", "ShiftLeft", "Shift", "skips a wait", "Shift");
  json += ",\"editKeys\":[";
  for (const EditKeyHelp& key : kEditKeys) {
    if (&key != kEditKeys) json += ',';
    json += "{\"shown\":" + quoted(key.shown) + ",\"briefly\":" + quoted(key.briefly) + "}";
  }
  json += "]";
  json += ",\"downloads\":[";
  for (const DownloadFile& file : kDownloadFiles) {
    if (&file != kDownloadFiles) json += ',';
    json += "{\"name\":" + quoted(file.name) + ",\"type\":" + quoted(file.mediaType) + "}";
  }
  json += "]";
  // Relies on a single MIDI entry in the table: a second would repeat the member.
  for (const DownloadFile& file : kDownloadFiles) {
    if (file.kind == OutputKind::midi) json += ",\"melodyFile\":" + quoted(file.name);
  }
  return json + "}";
}

}  // namespace cantorivelle
