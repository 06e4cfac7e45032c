/*
 * Finds embedded assets by path, unpacks their brotli streams and readies the first page before it
 * is asked for. In PreparedAssets a thread unpacks the page, lists the assets it names, then
 * unpacks these one by one, while find blocks until the path it wants is settled. Both sides touch
 * bytes_, waiting_ and listed_ only under the mutex.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace shell {

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  if (slot_count == 0) return nullptr;
  // The mask replaces a modulo only because slot_count is a power of two: with 8 slots it is 7,
  // and a probe past slot 7 wraps to 0.
  const std::size_t mask = slot_count - 1;
  for (std::size_t s = fnv1a64(path) & mask, probes = 0; probes < slot_count; s = (s + 1) & mask, ++probes) {
    const std::int32_t i = slots[s];
    if (i < 0) return nullptr;
    if (std::string_view(entries[i].path) == path) return &entries[i];
  }
  return nullptr;
}

std::optional<std::string> AssetTable::decompress(const AssetEntry& e) const {
  std::string out(e.raw_size, '\0');
  std::size_t out_size = out.size();
  auto packed = compressed(e);
  // A stream that unpacks to fewer bytes than raw_size counts as damaged too.
  if (BrotliDecoderDecompress(packed.size(), packed.data(), &out_size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != e.raw_size)
    return std::nullopt;
  return out;
}

std::vector<std::string> assets_named_by(const AssetTable& table, std::string_view page) {
  std::vector<std::string> out;
  for (std::string_view attribute : {"src=\"/", "href=\"/"}) {
    for (auto at = page.find(attribute); at != std::string_view::npos; at = page.find(attribute, at + 1)) {
      // Steps back one so that the path keeps its leading slash: src="/a.js" gives /a.js.
      const auto start = at + attribute.size() - 1;
      const auto end = page.find('"', start);
      if (end == std::string_view::npos) break;
      std::string path(page.substr(start, end - start));
      if (table.find(path) && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
    }
  }
  return out;
}

// thread_ is declared last in the class, so the members that prepare uses exist before it starts.
PreparedAssets::PreparedAssets(const AssetTable& table, std::string page_path)
    : table_(table), page_path_(std::move(page_path)), thread_([this] { prepare(); }) {}

PreparedAssets::~PreparedAssets() { thread_.join(); }

void PreparedAssets::prepare() {
  const auto decompressed = [this](const std::string& path) -> std::shared_ptr<const std::string> {
    const AssetEntry* entry = table_.find(path);
    auto bytes = entry ? table_.decompress(*entry) : std::nullopt;
    return bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
  };
  auto page = decompressed(page_path_);
  std::vector<std::string> named = page ? assets_named_by(table_, *page) : std::vector<std::string>{};
  {
    std::lock_guard lock(mutex_);
    bytes_.emplace(page_path_, page);
    // Filled under the same lock that sets listed_; otherwise a find in between would take a named
    // asset for an unknown one and answer null.
    waiting_ = named;
    listed_ = true;
  }
  ready_.notify_all();
  for (const auto& path : named) {
    auto bytes = decompressed(path);
    {
      std::lock_guard lock(mutex_);
      bytes_.emplace(path, std::move(bytes));
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), path));
    }
    ready_.notify_all();
  }
}

std::shared_ptr<const std::string> PreparedAssets::find(std::string_view path) {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] {
    return listed_ && std::find(waiting_.begin(), waiting_.end(), path) == waiting_.end();
  });
  const auto it = bytes_.find(path);
  return it == bytes_.end() ? nullptr : it->second;
}

}  // namespace shell
