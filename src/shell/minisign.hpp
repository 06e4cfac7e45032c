// Minisign signatures: Ed25519 over the file ("Ed") or over its BLAKE2b-512 hash ("ED"), plus the
// global signature that binds the trusted comment to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct MinisignKey {
  std::string key_id;      // 8 bytes
  std::string public_key;  // 32 bytes
};

// The key from the base64 of a whole public-key file (comment line and key line); nothing when malformed.
std::optional<MinisignKey> parse_minisign_key(std::string_view key_file_base64);

struct MinisignCheck {
  bool ok = false;
  std::string error;            // why it failed
  std::string trusted_comment;  // the text after "trusted comment: ", when ok
};

// Checks `data` against a signature file's text with `key`: algorithm, key id, signature, trusted comment.
MinisignCheck verify_minisign(const MinisignKey& key, std::string_view signature_file, std::string_view data);

// Standard base64 with padding; nothing when the text is not.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace shell
