// The embedded front-end assets: a compile-time table, looked up by path in constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct AssetEntry {
  const char* path;
  std::uint64_t offset;    // into the blob of brotli streams
  std::uint64_t size;      // compressed
  std::uint64_t raw_size;  // decompressed
  const char* mime;
  const char* sha256;      // base64 of the SHA-256 of the raw bytes; "" unless a script
};

// Open addressing over 64-bit FNV-1a of the path, linear probing; the slot count is a power of two.
struct AssetTable {
  const AssetEntry* entries = nullptr;
  std::size_t count = 0;
  const std::int32_t* slots = nullptr;
  std::size_t slot_count = 0;
  const unsigned char* blob = nullptr;

  const AssetEntry* find(std::string_view path) const;
  std::span<const AssetEntry> all() const { return {entries, count}; }
  std::span<const unsigned char> compressed(const AssetEntry& e) const { return {blob + e.offset, e.size}; }
  // The decompressed bytes, or nothing when the stored stream is damaged.
  std::optional<std::string> decompress(const AssetEntry& e) const;
};

std::uint64_t fnv1a64(std::string_view bytes);

}  // namespace shell
