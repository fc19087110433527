/*
 * Holds the README and the page's on-screen keys to the editor's own tables, kEditorKeys and
 * kEditKeys, so that a key changed in one place fails here until the other follows. The README's
 * table is parsed back into pairs and compared whole, order included. Each on-screen key goes from
 * key to web code and back through translateWebKeyDown.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/web/web_keymap.h"
#include "main/composed_run.h"
#include "main/page_rules.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// The rows of the README's table under "## The keys", as (key, what it does).
std::vector<std::pair<std::string, std::string>> readmeKeyTable() {
  std::ifstream readme(CANTORIVELLE_README);
  EXPECT_TRUE(readme) << CANTORIVELLE_README;
  std::vector<std::pair<std::string, std::string>> rows;
  std::string line;
  while (std::getline(readme, line) && line != "## The keys") {
  }
  bool inTable = false;
  while (std::getline(readme, line)) {
    if (line.empty() && !inTable) continue;
    if (line.rfind("|", 0) != 0) break;
    inTable = true;
    const std::size_t middle = line.find(" | ");
    if (line.rfind("|---", 0) == 0 || middle == std::string::npos) continue;
    // The cells lie between "| ", " | " and " |". For "| a | b |", 9 characters long, middle is 3:
    // the key is 1 character from index 2, and the text is 9 - 3 - 5 = 1 character from index 6.
    rows.emplace_back(line.substr(2, middle - 2), line.substr(middle + 3, line.size() - middle - 5));
  }
  return rows;
}

TEST(EditorKeys, TheReadmesTableSaysWhatTheEditorsTableSays) {
  // The parser skips only the dashed row, so the heading row is expected too.
  std::vector<std::pair<std::string, std::string>> expected{{"Key", "What it does"}};
  for (const EditorKey& key : kEditorKeys) expected.emplace_back(key.named, key.does);
  for (const EditKeyHelp& key : kEditKeys) expected.emplace_back(key.named, key.does);
  EXPECT_EQ(readmeKeyTable(), expected);
}

// The page's on-screen keys give each key's code, which the page reads back as that key.
TEST(EditorKeys, EachOnScreenKeyReadsAsItsKey) {
  for (const EditorKey& key : kEditorKeys) {
    const std::string code = webCodeOf(key.key);
    EXPECT_EQ(translateWebKeyDown({code, key.key}), std::string(key.key)) << key.named;
    EXPECT_NE(pageRulesJson().find("\"code\":\"" + code + "\""), std::string::npos) << key.named;
  }
  EXPECT_EQ(webCodeOf("+"), "");
}

}  // namespace
}  // namespace cantorivelle
