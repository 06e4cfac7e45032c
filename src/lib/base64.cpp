/*
 * Converts bytes to base64 text and back, three bytes to four characters through a 24-bit number.
 * Decoding looks characters up in a table computed at compile time from the encoding alphabet,
 * handles the padded last group apart from the whole ones, and gives nothing if a single character
 * or leftover bit is wrong.
 */
#include "lib/base64.hpp"

#include <array>
#include <cstdint>

namespace lib {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits, or 0x100 for a character outside the alphabet.
constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> t{};
  for (auto& v : t) v = 0x100;
  for (std::uint32_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr auto kTable = make_table();
}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Rounds up to whole groups, so 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Filling with '='
  // first means the tail below writes only its real characters and leaves the padding standing.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t n = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i) {
    const std::uint32_t n = (b[i] << 16) | (rest == 2 ? b[i + 1] << 8 : 0);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    if (rest == 2) o[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  // Only the last two characters count as padding. A '=' anywhere else is outside the alphabet and
  // fails the table check, as in "A===".
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out(text.size() / 4 * 3 - pad, '\0');
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  char* o = out.data();
  // Whole groups: a character outside the alphabet sets bit 8 of its value, which shows in the or.
  const std::size_t whole = pad ? text.size() - 4 : text.size();
  std::uint32_t bad = 0;
  for (std::size_t i = 0; i < whole; i += 4, o += 3) {
    const std::uint32_t a = kTable[t[i]], b = kTable[t[i + 1]], c = kTable[t[i + 2]], d = kTable[t[i + 3]];
    bad |= a | b | c | d;
    const std::uint32_t n = (a << 18) | (b << 12) | (c << 6) | d;
    o[0] = static_cast<char>(n >> 16);
    o[1] = static_cast<char>(n >> 8);
    o[2] = static_cast<char>(n);
  }
  // Tested once after the loop; the output written from bad groups is dropped here.
  if (bad & 0x100) return std::nullopt;
  if (pad) {
    const std::size_t i = whole;
    const std::uint32_t a = kTable[t[i]], b = kTable[t[i + 1]], c = pad == 1 ? kTable[t[i + 2]] : 0;
    if ((a | b | c) & 0x100) return std::nullopt;
    // "QQ==" gives 16 and 16, so n is 0x410000 and decodes to "A"; "QR==" gives 0x411000, whose
    // low 16 bits are not zero, and is refused.
    const std::uint32_t n = (a << 18) | (b << 12) | (c << 6);
    // Canonical form: the bits the padding drops must be zero.
    if ((pad == 2 && (n & 0xffff) != 0) || (pad == 1 && (n & 0xff) != 0)) return std::nullopt;
    o[0] = static_cast<char>(n >> 16);
    if (pad == 1) o[1] = static_cast<char>(n >> 8);
  }
  return out;
}

}  // namespace lib
