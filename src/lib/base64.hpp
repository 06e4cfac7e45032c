// Standard base64 with padding, strict: the one codec for every command that takes or gives bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lib {

std::string base64_encode(std::string_view bytes);
// Nothing unless the text is canonical standard base64: length a multiple of four, padding only at the
// end, no white space, unused bits zero.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace lib
