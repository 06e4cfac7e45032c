/*
 * Turns project text into the encrypted file format and back with OpenSSL's AES-256-GCM. Sealing
 * streams header, ciphertext and tag into a WritableFile in file order, while opening works inside
 * the string that holds the file. Both set up the cipher first, then the nonce length, then key
 * and nonce, and deal with the tag last. Opened text counts only once the tag has verified.
 */
#include "lib/project_cipher.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace lib {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// Frees the context on every return path. The allocation can fail, so both users test `ctx` before
// the first call.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

std::string_view view(const unsigned char* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

// OPENSSL_cleanse is used because a plain memset on a dying object may be optimised away.
FileKey::~FileKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

// A nonce must not repeat under one key, or GCM loses its protection; save_project draws a new one
// for each try. On any status but ok, `out` may hold a partial file.
SealStatus seal_project(const FileKey& key, const Nonce& nonce, std::string_view text, WritableFile& out) {
  CipherContext c;
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), nonce.data()) != 1)
    return SealStatus::cipher_failed;
  if (!out.append(kProjectMagic) || !out.append(view(nonce.data(), nonce.size()))) return SealStatus::write_failed;

  // Short texts get a small buffer, and an empty text still gets 16 bytes, so the final call has a
  // valid place to write.
  std::vector<unsigned char> buffer(std::min(kChunk, text.size()) + 16);
  for (std::size_t at = 0; at < text.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, text.size() - at);
    int written = 0;
    if (EVP_EncryptUpdate(c.ctx, buffer.data(), &written, reinterpret_cast<const unsigned char*>(text.data() + at),
                          static_cast<int>(n)) != 1)
      return SealStatus::cipher_failed;
    if (!out.append(view(buffer.data(), static_cast<std::size_t>(written)))) return SealStatus::write_failed;
  }
  int written = 0;
  std::array<unsigned char, kTagBytes> tag{};
  // The tag exists only after the final call, hence this order.
  if (EVP_EncryptFinal_ex(c.ctx, buffer.data(), &written) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
    return SealStatus::cipher_failed;
  if (written > 0 && !out.append(view(buffer.data(), static_cast<std::size_t>(written))))
    return SealStatus::write_failed;
  if (!out.append(view(tag.data(), tag.size()))) return SealStatus::write_failed;
  return SealStatus::ok;
}

bool open_project(const FileKey& key, std::string& file) {
  // Guards the subtraction below, which would wrap for a shorter file. Exactly 35 bytes is an
  // empty text. The magic is not checked here; read_project_file does that.
  if (file.size() < kHeaderBytes + kTagBytes) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(file.data());
  const std::size_t n = file.size() - kHeaderBytes - kTagBytes;
  CipherContext c;
  int written = 0, final_written = 0;
  unsigned char rest[16];
  bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), bytes + kProjectMagic.size()) == 1;
  // Decrypted where the ciphertext was; the text then moves to the front.
  for (std::size_t at = 0; ok && at < n; at += 1u << 30) {
    // OpenSSL takes the length as an int, so a large file goes through in parts of at most 1 GiB.
    const std::size_t part = std::min<std::size_t>(1u << 30, n - at);
    ok = EVP_DecryptUpdate(c.ctx, bytes + kHeaderBytes + at, &written, bytes + kHeaderBytes + at,
                           static_cast<int>(part)) == 1;
  }
  // The final call compares the tag, so it must be set before. Until it succeeds, the decrypted
  // bytes are unverified.
  ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes + kHeaderBytes + n) == 1 &&
       EVP_DecryptFinal_ex(c.ctx, rest, &final_written) == 1;
  if (!ok) {
    // Wipes the text that failed to verify before the string forgets its length.
    OPENSSL_cleanse(file.data(), file.size());
    file.clear();
    return false;
  }
  // Cuts off the tag, then the header: 1000 bytes become 984, then 965 of text.
  file.resize(kHeaderBytes + n);
  file.erase(0, kHeaderBytes);
  return true;
}

}  // namespace lib
