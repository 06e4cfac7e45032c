// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lib {

bool is_valid_utf8(std::string_view bytes);
// The characters of valid UTF-8; nothing when the bytes are not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Whether a character outside ASCII may stand in a file name made from a title: a letter, digit or mark
// of any script may. The C1 controls, the spaces and line separators, the marks that turn the direction
// of text, the byte-order mark and the noncharacters may not: a name would show them as nothing or use
// them to look like another.
bool is_name_character(char32_t c);

}  // namespace lib
