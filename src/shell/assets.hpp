// The embedded front-end assets: a compile-time table, looked up by path in constant time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// The paths of the assets a page names with a root-relative src= or href= (its scripts, stylesheets,
// icons), each once, in the page's order; only those in the table.
std::vector<std::string> assets_named_by(const AssetTable& table, std::string_view page);

// The first page and what it names, decompressed on a thread of their own from the start, so their
// first requests find them ready; kept for later requests (a reload).
class PreparedAssets {
 public:
  PreparedAssets(const AssetTable& table, std::string page_path);
  ~PreparedAssets();
  PreparedAssets(const PreparedAssets&) = delete;
  PreparedAssets& operator=(const PreparedAssets&) = delete;

  // The decompressed bytes of path, waiting while they are still being prepared; nothing for a path
  // not among them or a damaged stream.
  std::shared_ptr<const std::string> find(std::string_view path);

 private:
  void prepare();

  const AssetTable table_;
  const std::string page_path_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> bytes_;
  std::vector<std::string> waiting_;  // named but not yet decompressed
  bool listed_ = false;               // the page is decompressed and what it names listed
  std::thread thread_;
};

}  // namespace shell
