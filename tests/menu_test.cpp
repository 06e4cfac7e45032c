#include "shell/menu.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using namespace shell::menu;

Tree parsed(const json& j) {
  auto r = parse_tree(j);
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::get_if<Tree>(&r) ? std::get<Tree>(r) : Tree{};
}

std::string refused(const json& j, const Limits& limits = {}) {
  auto r = parse_tree(j, limits);
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string("accepted");
}

const json kMenus = json::parse(R"([
  {"kind":"submenu","label":"Framewick Studio","enabled":true,"items":[
    {"kind":"predefined","item":"Services"},{"kind":"separator"},
    {"kind":"item","label":"Settings…","id":"Framewick Studio/Settings…","enabled":true,"keys":"CmdOrCtrl+,","keyText":"Ctrl+,"},
    {"kind":"separator"},{"kind":"predefined","item":"Hide","label":"Hide Framewick Studio"},{"kind":"predefined","item":"HideOthers"},
    {"kind":"predefined","item":"ShowAll"},{"kind":"separator"},{"kind":"predefined","item":"Quit","label":"Quit Framewick Studio"}]},
  {"kind":"submenu","label":"Edit","enabled":true,"items":[
    {"kind":"item","label":"Undo","id":"Edit/Undo","keys":"CmdOrCtrl+Z","keyText":"Ctrl+Z"},
    {"kind":"separator"},{"kind":"predefined","item":"Cut"},{"kind":"predefined","item":"Copy"},{"kind":"separator"},
    {"kind":"submenu","label":"Find","enabled":false,"items":[{"kind":"item","label":"Find…","id":"Edit/Find/Find…","keys":"CmdOrCtrl+F"}]},
    {"kind":"item","label":"Rename Character…","id":"Edit/Rename Character…","enabled":false,"keys":"CmdOrCtrl+Shift+R"}]},
  {"kind":"submenu","label":"View","items":[
    {"kind":"item","label":"Day","id":"View/Light/Day","checked":true},
    {"kind":"item","label":"Zoom In","id":"View/Zoom/Zoom In","keys":"CmdOrCtrl+Plus"},
    {"kind":"item","label":"Script","id":"View/Script","keys":"CmdOrCtrl+Alt+1"}]},
  {"kind":"submenu","label":"Window","items":[{"kind":"predefined","item":"BringAllToFront"}]}
])");

TEST(MenuTree, KeepsTheMacMenusButDropsTheSystemEntriesLinuxLacksWithTheSeparatorsTheyStrand) {
  const Tree tree = parsed(kMenus);
  ASSERT_EQ(tree.size(), 3u);  // the Window menu held only an entry Linux drops
  const auto& app = tree[0];
  EXPECT_EQ(app.label, "Framewick Studio");
  ASSERT_EQ(app.items.size(), 3u);
  EXPECT_EQ(app.items[0].label, "Settings…");
  EXPECT_EQ(app.items[1].kind, Kind::Separator);
  EXPECT_EQ(app.items[2].system, System::Quit);
  EXPECT_EQ(app.items[2].label, "Quit Framewick Studio");
  EXPECT_EQ(app.items[2].key_text, "Ctrl+Q");
  const auto& edit = tree[1];
  EXPECT_EQ(edit.items[2].label, "Cut");
  EXPECT_EQ(edit.items[2].key_text, "Ctrl+X");
  EXPECT_FALSE(edit.items[5].enabled);
  EXPECT_EQ(tree[2].items[0].checked, true);
  EXPECT_EQ(to_json(tree)[0]["items"][0]["keyText"], "Ctrl+,");
}

TEST(MenuTree, RefusesABadTreeWhole) {
  EXPECT_EQ(refused(json::object()), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"item","label":"x","id":"x"}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F"}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F","items":[{"kind":"item","label":"x"}]}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F","items":[{"kind":"item","label":7,"id":"x"}]}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F","items":[{"kind":"item","label":"x","id":"x","keys":"Hyper+Q"}]}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F","items":[{"kind":"predefined","item":"Explode"}]}])")), "the menu is malformed");
  EXPECT_EQ(refused(json::parse(R"([{"kind":"submenu","label":"F","items":[{"kind":"widget"}]}])")), "the menu is malformed");
  EXPECT_EQ(refused(kMenus, {.entries = 10}), "the menu is too large");
  EXPECT_EQ(refused(kMenus, {.label_bytes = 5}), "the menu is too large");
  json deep = json::parse(R"({"kind":"item","label":"x","id":"x"})");
  for (int i = 0; i < 8; ++i) deep = json{{"kind", "submenu"}, {"label", "S"}, {"items", json::array({deep})}};
  EXPECT_EQ(refused(json::array({deep})), "the menu is too large");
  EXPECT_EQ(refused(json::array()), "accepted");
}

TEST(MenuKeys, ReadsAcceleratorsAsTheHostMatchesThem) {
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Shift+S"), (Accelerator{true, false, true, "S"}));
  EXPECT_EQ(parse_accelerator("Cmd+z"), (Accelerator{true, false, false, "Z"}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Plus"), (Accelerator{true, false, false, "="}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl++"), (Accelerator{true, false, false, "="}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+="), (Accelerator{true, false, false, "="}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Alt+F"), (Accelerator{true, true, false, "F"}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Enter"), (Accelerator{true, false, false, "ENTER"}));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+;"), (Accelerator{true, false, false, ";"}));
  EXPECT_FALSE(parse_accelerator("CmdOrCtrl+F13"));
  EXPECT_FALSE(parse_accelerator("Super+A"));
}

TEST(MenuKeys, ReadsAKeyByItsCharacterWhenLatinElseByItsPlace) {
  struct Case { char32_t given; unsigned evdev; const char* named; std::optional<std::string> key; };
  const Case cases[] = {
      {U'z', 44, "z", "Z"},            // US Z
      {U'Z', 44, "Z", "Z"},            // with Shift
      {U'z', 21, "z", "Z"},            // QWERTZ: the key that gives z sits where Y is
      {U'я', 44, "Cyrillic_ya", "Z"},  // a Cyrillic layout: by place
      {U'!', 2, "exclam", "1"},        // Shift+1
      {U'+', 13, "plus", "="},         // Shift+=
      {U'=', 13, "equal", "="},
      {U';', 39, "semicolon", ";"},
      {U'ö', 39, "odiaeresis", ";"},   // German layout's ; place
      {U'1', 79, "KP_1", "1"},
      {U'\r', 28, "Return", "ENTER"},
      {0, 87, "F11", std::nullopt},
      {0, 1, "Escape", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcut_key(c.given, c.evdev, c.named), c.key) << c.named;
}

TEST(MenuKeys, TheTableHoldsOnlyEnabledItemsInEnabledSubmenus) {
  const KeyTable table(parsed(kMenus));
  EXPECT_EQ(table.match({true, false, false, "Z"}), "Edit/Undo");
  EXPECT_EQ(table.match({true, false, false, ","}), "Framewick Studio/Settings…");
  EXPECT_EQ(table.match({true, false, false, "="}), "View/Zoom/Zoom In");
  EXPECT_EQ(table.match({true, true, false, "1"}), "View/Script");
  EXPECT_FALSE(table.match({true, false, false, "F"}));        // its submenu is disabled
  EXPECT_FALSE(table.match({true, false, true, "R"}));         // disabled
  EXPECT_FALSE(table.match({true, false, true, "Z"}));         // other modifiers
  EXPECT_FALSE(table.match({true, false, false, "Q"}));        // system keys are not the page's
}

}  // namespace
