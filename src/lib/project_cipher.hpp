// The encrypted project file: "QLENC1" and a line feed, a 12-byte nonce, the AES-256-GCM ciphertext of
// the text and its 16-byte tag, no additional data.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "lib/file_system.hpp"

namespace lib {

inline constexpr std::string_view kProjectMagic{"QLENC1\n", 7};
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kHeaderBytes = kProjectMagic.size() + kNonceBytes;  // 19
inline constexpr std::size_t kFileKeyBytes = 32;

// The file key; wiped when it goes.
struct FileKey {
  std::array<unsigned char, kFileKeyBytes> bytes{};
  FileKey() = default;
  FileKey(const FileKey&) = default;
  FileKey& operator=(const FileKey&) = default;
  ~FileKey();
};

using Nonce = std::array<unsigned char, kNonceBytes>;

enum class SealStatus { ok, cipher_failed, write_failed };

// Writes the whole file for `text` into `out`, encrypting a chunk at a time so that no second copy of
// the text is held.
SealStatus seal_project(const FileKey& key, const Nonce& nonce, std::string_view text, WritableFile& out);

// Opens the bytes of an encrypted file (magic, nonce, ciphertext, tag; at least 35 bytes) in place:
// true leaves the decrypted text in `file`; false when the tag does not verify under the key.
bool open_project(const FileKey& key, std::string& file);

}  // namespace lib
