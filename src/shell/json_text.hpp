// JSON text in and out of the bridge, fast on long strings (a frame or a project is one string of many
// megabytes). Both give exactly what nlohmann's own parse and dump give.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace shell {

// Appends v.dump(-1, ' ', false, replace): compact, UTF-8 kept, invalid UTF-8 replaced by U+FFFD.
// `string_value`, when given, may write a string value (not a key) its own way and answer true.
using StringWriter = std::function<bool(std::string& out, const std::string& s)>;
void append_json(std::string& out, const nlohmann::json& v, const StringWriter& string_value = {});

// Appends the characters of `s` escaped as inside a JSON string (also a valid JavaScript string
// literal's inside); false, and nothing appended, when `s` is not valid UTF-8.
bool append_escaped(std::string& out, std::string_view s);

// nlohmann::json::parse(text, nullptr, false): the value, or a discarded value when the text is not JSON.
nlohmann::json parse_json(std::string_view text);

// How deep a command's arguments may nest arrays and objects: copying, comparing and writing a value
// recurse once per level.
inline constexpr std::size_t kDeepestArgs = 512;

// Whether the text opens more than `limit` arrays and objects inside each other; brackets inside
// strings are not counted. One pass, no recursion, whether or not the text is JSON.
bool nests_deeper_than(std::string_view text, std::size_t limit);

// A command's arguments as the page sent them: the JSON object, or the shell's rejection text.
std::variant<nlohmann::json, std::string> read_args(const std::string& command, std::string_view text);

}  // namespace shell
