#include "shell/assets.hpp"

#include <brotli/decode.h>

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
  if (BrotliDecoderDecompress(packed.size(), packed.data(), &out_size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != e.raw_size)
    return std::nullopt;
  return out;
}

}  // namespace shell
