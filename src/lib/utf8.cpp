/*
 * Checks text for strict UTF-8, decodes it to code points and judges which of these may stand in a
 * name. decode_utf8 calls is_valid_utf8 first and depends on it, since its own loop checks neither
 * bounds nor byte ranges.
 */
#include "lib/utf8.hpp"

namespace lib {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;       // overlong
      else if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;       // overlong
      else if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes: with extra 2 and only 2 bytes left, it is cut short and
    // refused before p[2] is read.
    if (end - p <= extra) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= extra; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace lib

namespace lib {

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The shifted mask strips the length bits of the lead byte. For E2 82 AC the mask is 0x0F, and
    // value grows from 0x2 to 0x82 to 0x20AC.
    char32_t value = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) value = (value << 6) | (p[i] & 0x3F);
    out.push_back(value);
    p += extra + 1;
  }
  return out;
}

bool is_name_character(char32_t c) {
  if (c < 0xA0) return false;  // ASCII is judged by each rule itself; then the C1 controls
  if (c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
      c == 0x205F || c == 0x3000)
    return false;  // spaces and separators
  if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
    return false;  // direction marks
  if (c == 0xFEFF) return false;
  // The mask catches the last two code points of each plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;  // noncharacters
  return true;
}

}  // namespace lib
