/*
 * A signature file is checked in stages, each of which fills check.error and returns at once:
 * layout, field lengths, algorithm, key id, the signature over the data, then the global
 * signature. ok and trusted_comment are set only after both signatures pass, so a failed check
 * hands back no comment text. Key files and signature files share the same line splitter and
 * strict base64 decoder.
 */
#include "shell/minisign.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <vector>

namespace shell {

namespace {

constexpr std::string_view kTrusted = "trusted comment: ";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The views point into the given text, which must outlive them. A final newline adds no empty
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// False means a wrong length or a failure inside OpenSSL as well as a signature that doesn't
// match; callers can't tell these apart.
bool ed25519_verify(const std::string& public_key, std::string_view message, std::string_view signature) {
  if (public_key.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()),
                                  public_key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing, and the message is then
  // passed whole in a single call rather than in updates.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_blake2b512(), nullptr) != 1 || size != 64)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  // Empty text passes and decodes to an empty string, so callers check the decoded length
  // themselves. Line breaks and spaces inside the text are refused.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // "=" counts as padding only in the last two places of the last group. "TQ==" has the values
      // 19 and 16, so n is 0x4D0000 and, with pad at 2, only the byte 0x4D ("M") is written.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Once padding has begun, nothing but padding may follow, so "TQ=A" is refused.
      if (pad > 0) return std::nullopt;
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out.push_back(char(n >> 16));
    if (pad < 2) out.push_back(char((n >> 8) & 0xff));
    if (pad < 1) out.push_back(char(n & 0xff));
  }
  return out;
}

std::optional<MinisignKey> parse_minisign_key(std::string_view key_file_base64) {
  const auto file = decode_base64(key_file_base64);
  if (!file) return std::nullopt;
  const auto lines = lines_of(*file);
  // An optional untrusted comment, then the key line: "Ed", the key id and the public key.
  for (const auto line : lines) {
    // The first line that is neither blank nor the comment decides the result; later lines are not
    // read.
    if (line.empty() || line.rfind("untrusted comment:", 0) == 0) continue;
    const auto raw = decode_base64(line);
    // 42 bytes are the 2 of the algorithm, the 8 of the key id and the 32 of the public key, cut
    // at offsets 0, 2 and 10.
    if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::nullopt;
    return MinisignKey{raw->substr(2, 8), raw->substr(10, 32)};
  }
  return std::nullopt;
}

MinisignCheck verify_minisign(const MinisignKey& key, std::string_view signature_file, std::string_view data) {
  MinisignCheck check;
  auto lines = lines_of(signature_file);
  // With the optional first comment gone, the indexes are fixed: 0 is the signature, 1 the trusted
  // comment and 2 the global signature. Further lines are ignored.
  if (!lines.empty() && lines.front().rfind("untrusted comment:", 0) == 0) lines.erase(lines.begin());
  if (lines.size() < 3 || lines[1].rfind(kTrusted, 0) != 0) {
    check.error = "the signature file is malformed";
    return check;
  }
  const auto raw = decode_base64(lines[0]);
  const auto global = decode_base64(lines[2]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. The global line is a bare
  // 64-byte signature with no header.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) {
    check.error = "the signature file is malformed";
    return check;
  }
  const std::string algorithm = raw->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    check.error = "the signature uses an unknown algorithm";
    return check;
  }
  if (raw->substr(2, 8) != key.key_id) {
    check.error = "the signature was made with another key";
    return check;
  }
  const std::string signature = raw->substr(10, 64);
  std::optional<std::string> hashed;
  if (algorithm == "ED") {
    hashed = blake2b512(data);
    if (!hashed) {
      check.error = "the update couldn't be hashed";
      return check;
    }
  }
  // For "ED" the signed message is the 64-byte hash, for "Ed" the data itself. hashed is set only
  // in the first case, so it also selects between them.
  if (!ed25519_verify(key.public_key, hashed ? std::string_view(*hashed) : data, signature)) {
    check.error = "the signature doesn't match the update";
    return check;
  }
  const std::string comment(lines[1].substr(kTrusted.size()));
  // The global signature covers the raw 64 signature bytes followed by the comment text, without
  // its prefix or line ending. This ties the comment to this one signature, so it can't be moved
  // to another.
  if (!ed25519_verify(key.public_key, signature + comment, *global)) {
    check.error = "the signature's trusted comment was altered";
    return check;
  }
  check.ok = true;
  check.trusted_comment = comment;
  return check;
}

}  // namespace shell
