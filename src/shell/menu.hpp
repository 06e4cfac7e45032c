// The menu tree the page sends for the native menu bar: read and bounds-checked, tidied of the
// system entries Linux has no counterpart for, and the table of keys its enabled items answer to.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell::menu {

enum class Kind { Item, Submenu, Separator, Predefined };

// The system entries the host runs itself.
enum class System { Quit, CloseWindow, Minimize, Maximize, Fullscreen, Cut, Copy, Paste, SelectAll };

struct Entry {
  Kind kind = Kind::Item;
  std::string label;
  std::string id;        // items: the action id the page runs
  std::string keys;      // items: the accelerator text, "CmdOrCtrl+Shift+S"
  std::string key_text;  // items: the key text shown beside the label, "Ctrl+Shift+S"
  std::optional<System> system;  // predefined entries the host keeps
  bool enabled = true;
  std::optional<bool> checked;
  std::vector<Entry> items;
};

using Tree = std::vector<Entry>;

// What a tree may hold; a larger or deeper one is refused whole.
struct Limits {
  std::size_t entries = 4000;
  std::size_t depth = 6;
  std::size_t label_bytes = 400;
  std::size_t id_bytes = 2000;
  std::size_t keys_bytes = 64;
};

// The top-level menus of a "menu" argument, or the sentence that refuses it. Predefined entries
// without a Linux counterpart are dropped, with the separators they leave at either end of a menu
// or next to another.
std::variant<Tree, std::string> parse_tree(const nlohmann::json& menu, const Limits& limits = {});

// One accelerator: Cmd, Ctrl and CmdOrCtrl all mean Ctrl here. The key is a capital letter, a digit,
// one of = - / , . [ ] ; or ENTER, TAB, BACKSPACE ("Plus" and "Equal" are "=").
struct Accelerator {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  std::string key;
  bool operator==(const Accelerator&) const = default;
};

std::optional<Accelerator> parse_accelerator(std::string_view keys);

// The key a shortcut reads from a key press, as the page reads it: the character the key gives when
// it is a Latin letter (in upper case), a digit or shortcut punctuation; else the key at that place on
// a US keyboard, from the evdev code; ENTER, TAB and BACKSPACE by name. Nothing for any other key.
std::optional<std::string> shortcut_key(char32_t given, unsigned evdev_code, std::string_view named = {});

// The enabled items (inside enabled submenus) by their accelerator; the first of a repeated one wins.
class KeyTable {
 public:
  KeyTable() = default;
  explicit KeyTable(const Tree& tree);
  // The action id of the item these keys run, or nothing.
  std::optional<std::string> match(const Accelerator& pressed) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<std::pair<Accelerator, std::string>> rows_;
};

// The tree as JSON (labels, ids, states, key texts), for the test build's dump.
nlohmann::json to_json(const Tree& tree);

}  // namespace shell::menu
