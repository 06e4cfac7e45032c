/*
 * Turns the page's JSON menu into a bounded tree and finds which item a key press runs. parse_tree
 * sends each top entry through one Reader, whose entry() and list() call each other down the
 * submenus and stop at the first refusal. parse_accelerator and shortcut_key both reduce their
 * input to the same key spelling, so KeyTable finds an item by plain equality.
 */
#include "shell/menu.hpp"

#include <algorithm>
#include <cctype>

namespace shell::menu {

namespace {

constexpr const char* kMalformed = "the menu is malformed";
constexpr const char* kTooLarge = "the menu is too large";

// One Reader serves one parse_tree call: `count` runs on across all menus and levels. `limits` is
// a reference and must outlive the Reader. A method that answers false has set `error`, here or
// deeper down.
struct Reader {
  const Limits& limits;
  std::size_t count = 0;
  std::string error;

  bool fail(const char* why) {
    if (error.empty()) error = why;
    return false;
  }

  // A missing or null key succeeds and leaves `out` as the caller set it, which is how an entry
  // without "kind" stays an "item". The limit counts bytes, not characters, and a text of exactly
  // `max` bytes passes.
  bool text(const nlohmann::json& e, const char* key, std::size_t max, std::string& out) {
    const auto it = e.find(key);
    if (it == e.end() || it->is_null()) return true;
    if (!it->is_string()) return fail(kMalformed);
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > max) return fail(kTooLarge);
    out = s;
    return true;
  }

  // Missing or null leaves `out` empty, so an item with "checked": false stays distinct from one
  // that has no check mark at all.
  bool flag(const nlohmann::json& e, const char* key, std::optional<bool>& out) {
    const auto it = e.find(key);
    if (it == e.end() || it->is_null()) return true;
    if (!it->is_boolean()) return fail(kMalformed);
    out = it->get<bool>();
    return true;
  }

  // Three answers: a System to keep; nothing with `known` true, for "Separator" and the names
  // Linux drops; nothing with `known` false, which entry() refuses as malformed.
  std::optional<System> system_of(std::string_view item, bool& known) {
    known = true;
    if (item == "Quit") return System::Quit;
    if (item == "CloseWindow") return System::CloseWindow;
    if (item == "Minimize") return System::Minimize;
    if (item == "Maximize") return System::Maximize;
    if (item == "Fullscreen") return System::Fullscreen;
    if (item == "Cut") return System::Cut;
    if (item == "Copy") return System::Copy;
    if (item == "Paste") return System::Paste;
    if (item == "SelectAll") return System::SelectAll;
    known = item == "Services" || item == "Hide" || item == "HideOthers" || item == "ShowAll" ||
            item == "BringAllToFront" || item == "Separator";
    return std::nullopt;
  }

  static const char* system_label(System s) {
    switch (s) {
      case System::Quit: return "Quit";
      case System::CloseWindow: return "Close Window";
      case System::Minimize: return "Minimize";
      case System::Maximize: return "Maximize";
      case System::Fullscreen: return "Full Screen";
      case System::Cut: return "Cut";
      case System::Copy: return "Copy";
      case System::Paste: return "Paste";
      case System::SelectAll: return "Select All";
    }
    return "";
  }

  // Display text only: KeyTable takes no predefined entries, and MenuBar::key handles these keys
  // itself.
  static const char* system_keys(System s) {
    switch (s) {
      case System::Quit: return "Ctrl+Q";
      case System::CloseWindow: return "Ctrl+W";
      case System::Fullscreen: return "F11";
      case System::Cut: return "Ctrl+X";
      case System::Copy: return "Ctrl+C";
      case System::Paste: return "Ctrl+V";
      case System::SelectAll: return "Ctrl+A";
      default: return "";
    }
  }

  // One entry into out; entries Linux drops leave out empty. False on a refused tree.
  bool entry(const nlohmann::json& e, std::size_t depth, std::optional<Entry>& out) {
    // Counted before the entry is looked at, so dropped entries and separators use up the limit
    // too: with 4000 allowed, the 4001st refuses the tree.
    if (++count > limits.entries) return fail(kTooLarge);
    // Top menus are depth 1, so a limit of 6 refuses entries at a seventh level. This also bounds
    // the recursion through list().
    if (depth > limits.depth) return fail(kTooLarge);
    if (!e.is_object()) return fail(kMalformed);
    std::string kind = "item";
    if (!text(e, "kind", 16, kind)) return false;
    Entry entry;
    std::optional<bool> enabled;
    if (!text(e, "label", limits.label_bytes, entry.label) || !flag(e, "enabled", enabled) ||
        !flag(e, "checked", entry.checked))
      return false;
    entry.enabled = enabled.value_or(true);
    if (kind == "separator") {
      entry.kind = Kind::Separator;
    } else if (kind == "predefined") {
      std::string item;
      if (!text(e, "item", 32, item)) return false;
      bool known = false;
      const auto system = system_of(item, known);
      if (!known) return fail(kMalformed);
      if (item == "Separator") {
        entry.kind = Kind::Separator;
      } else if (!system) {
        // `out` stays empty while the answer is true, so the caller skips this entry instead of
        // refusing the whole tree.
        return true;  // dropped
      } else {
        entry.kind = Kind::Predefined;
        entry.system = system;
        // A label sent by the page wins; the built-in one only fills a gap.
        if (entry.label.empty()) entry.label = system_label(*system);
        entry.key_text = system_keys(*system);
        entry.checked.reset();
      }
    } else if (kind == "submenu") {
      entry.kind = Kind::Submenu;
      entry.checked.reset();
      const auto it = e.find("items");
      if (it == e.end() || !it->is_array()) return fail(kMalformed);
      if (!list(*it, depth + 1, entry.items)) return false;
    } else if (kind == "item") {
      entry.kind = Kind::Item;
      if (!text(e, "id", limits.id_bytes, entry.id) || !text(e, "keys", limits.keys_bytes, entry.keys) ||
          !text(e, "keyText", limits.keys_bytes, entry.key_text))
        return false;
      if (entry.id.empty()) return fail(kMalformed);
      // Checked while reading, so a bad accelerator refuses the tree instead of being silently
      // left out of the KeyTable later.
      if (!entry.keys.empty() && !parse_accelerator(entry.keys)) return fail(kMalformed);
    } else {
      return fail(kMalformed);
    }
    out = std::move(entry);
    return true;
  }

  // Separators are tidied against what was kept, not what was sent, so a dropped entry cannot
  // leave two in a row. Separator, Hide, Separator, Copy, Separator: the first two separators find
  // `out` empty and are skipped, the last is pushed and then popped, and Copy alone remains.
  bool list(const nlohmann::json& items, std::size_t depth, std::vector<Entry>& out) {
    for (const auto& e : items) {
      std::optional<Entry> one;
      if (!entry(e, depth, one)) return false;
      if (!one) continue;
      const bool sep = one->kind == Kind::Separator;
      if (sep && (out.empty() || out.back().kind == Kind::Separator)) continue;
      out.push_back(std::move(*one));
    }
    while (!out.empty() && out.back().kind == Kind::Separator) out.pop_back();
    return true;
  }
};

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which bytes of non-ASCII text can be.
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_shortcut_punctuation(char32_t c) {
  return c == '=' || c == '-' || c == '/' || c == ',' || c == '.' || c == '[' || c == ']' || c == ';';
}

// Walks in menu order and skips a disabled submenu with everything in it. Repeats are found on the
// parsed form, so "Cmd+S" and "Ctrl+S" collide and the earlier item keeps the key.
void collect(const Tree& tree, std::vector<std::pair<Accelerator, std::string>>& rows) {
  for (const auto& e : tree) {
    if (!e.enabled) continue;
    if (e.kind == Kind::Submenu) collect(e.items, rows);
    if (e.kind != Kind::Item || e.keys.empty()) continue;
    if (auto acc = parse_accelerator(e.keys)) {
      const bool taken = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == *acc; });
      if (!taken) rows.emplace_back(std::move(*acc), e.id);
    }
  }
}

}  // namespace

std::variant<Tree, std::string> parse_tree(const nlohmann::json& menu, const Limits& limits) {
  if (!menu.is_array()) return std::string(kMalformed);
  Reader reader{limits};
  Tree tree;
  for (const auto& top : menu) {
    std::optional<Entry> one;
    if (!reader.entry(top, 1, one)) return reader.error;
    if (!one) continue;
    // Only submenus may stand at the top; an item or separator there refuses the whole tree.
    if (one->kind != Kind::Submenu) return std::string(kMalformed);
    // A top menu left empty by the dropped entries is left out; a nested empty submenu stays.
    if (one->items.empty()) continue;
    tree.push_back(std::move(*one));
  }
  return tree;
}

std::optional<Accelerator> parse_accelerator(std::string_view keys) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is pushed too: "Ctrl+S" gives "Ctrl" and "S".
  // An empty text gives one empty part, which no key below accepts.
  for (std::size_t i = 0; i <= keys.size(); ++i) {
    if (i == keys.size() || keys[i] == '+') {
      parts.push_back(keys.substr(start, i - start));
      start = i + 1;
    }
  }
  // "CmdOrCtrl++" names the plus key.
  if (parts.size() >= 3 && parts.back().empty() && parts[parts.size() - 2].empty()) {
    // The split gave "CmdOrCtrl", "", ""; removing one empty part and renaming the other leaves
    // "CmdOrCtrl", "Plus".
    parts.pop_back();
    parts.back() = "Plus";
  }
  if (parts.empty()) return std::nullopt;
  Accelerator acc;
  const std::string key = upper(parts.back());
  parts.pop_back();
  // What remains must all be modifiers. An unknown or empty one refuses the text, while a repeated
  // one changes nothing.
  for (auto p : parts) {
    const std::string m = upper(p);
    if (m == "CMDORCTRL" || m == "CMD" || m == "CTRL" || m == "COMMAND" || m == "CONTROL" || m == "COMMANDORCONTROL")
      acc.ctrl = true;
    else if (m == "ALT" || m == "OPTION")
      acc.alt = true;
    else if (m == "SHIFT")
      acc.shift = true;
    else
      return std::nullopt;
  }
  // Names and characters end in one spelling, so "Ctrl+Minus" and "Ctrl+-" give equal
  // accelerators.
  if (key == "PLUS" || key == "EQUAL") acc.key = "=";
  else if (key == "MINUS") acc.key = "-";
  else if (key == "SLASH") acc.key = "/";
  else if (key == "COMMA") acc.key = ",";
  else if (key == "PERIOD") acc.key = ".";
  else if (key == "ENTER" || key == "RETURN") acc.key = "ENTER";
  else if (key == "TAB" || key == "BACKSPACE") acc.key = key;
  else if (key.size() == 1 && (std::isalnum(static_cast<unsigned char>(key[0])) || is_shortcut_punctuation(key[0])))
    acc.key = key;
  else
    return std::nullopt;
  return acc;
}

// The character is tried before the key's place, so a Latin layout goes by its own letters. A
// Cyrillic letter typed on evdev code 31 fails the ASCII test and becomes "S" from the table.
std::optional<std::string> shortcut_key(char32_t given, unsigned evdev, std::string_view named) {
  if (named == "Return" || named == "KP_Enter") return "ENTER";
  if (named == "Tab" || named == "ISO_Left_Tab") return "TAB";
  if (named == "BackSpace") return "BACKSPACE";
  if (given < 0x80 && given > 0x20) {
    const char c = static_cast<char>(given);
    if (std::isalpha(static_cast<unsigned char>(c))) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(static_cast<unsigned char>(c)) || is_shortcut_punctuation(given)) return std::string(1, c);
  }
  // The key's place on a US keyboard, as the page's event.code names it.
  static constexpr const char* kRows[] = {
      nullptr, nullptr, "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", nullptr, nullptr,
      "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", nullptr, nullptr,
      "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", nullptr, nullptr, nullptr, nullptr,
      "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/"};
  // A null slot falls through to the switch, which has no case for it, and so gives nothing.
  if (evdev < std::size(kRows) && kRows[evdev]) return std::string(kRows[evdev]);
  // Number pad digits by place, for presses that gave no digit character.
  switch (evdev) {
    case 71: return "7";
    case 72: return "8";
    case 73: return "9";
    case 75: return "4";
    case 76: return "5";
    case 77: return "6";
    case 79: return "1";
    case 80: return "2";
    case 81: return "3";
    case 82: return "0";
    default: return std::nullopt;
  }
}

KeyTable::KeyTable(const Tree& tree) { collect(tree, rows_); }

std::optional<std::string> KeyTable::match(const Accelerator& pressed) const {
  for (const auto& [acc, id] : rows_)
    if (acc == pressed) return id;
  return std::nullopt;
}

// Recurses into submenus. Empty texts are left out, and "checked" is written only for entries that
// carry a state.
nlohmann::json to_json(const Tree& tree) {
  auto out = nlohmann::json::array();
  for (const auto& e : tree) {
    nlohmann::json j;
    switch (e.kind) {
      case Kind::Separator: j["kind"] = "separator"; break;
      case Kind::Predefined: j["kind"] = "predefined"; break;
      case Kind::Submenu: j["kind"] = "submenu"; break;
      case Kind::Item: j["kind"] = "item"; break;
    }
    if (!e.label.empty()) j["label"] = e.label;
    if (!e.id.empty()) j["id"] = e.id;
    if (!e.key_text.empty()) j["keyText"] = e.key_text;
    if (e.kind != Kind::Separator) j["enabled"] = e.enabled;
    if (e.checked) j["checked"] = *e.checked;
    if (e.kind == Kind::Submenu) j["items"] = to_json(e.items);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace shell::menu
