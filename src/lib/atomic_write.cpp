#include "lib/atomic_write.hpp"

#include <algorithm>
#include <array>

namespace lib {

namespace {

constexpr std::size_t kRandomHexDigits = 16;
constexpr std::string_view kTempSuffix = ".tmp";

std::optional<std::string> unique_temp_name(const StorageEnv& env, const std::string& stem) {
  std::array<unsigned char, kRandomHexDigits / 2> random{};
  if (!env.random_bytes(random.data(), random.size())) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = stem + ".";
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name + std::string(kTempSuffix);
}

bool is_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

WriteResult write_file_atomically(const StorageEnv& env, const std::filesystem::path& dir, const std::string& temp_stem,
                                  const std::string& final_name, const std::function<bool(WritableFile&)>& write_body) {
  FileSystem& files = *env.files;
  const auto temp_name = unique_temp_name(env, temp_stem);
  if (!temp_name) return WriteResult::failed;
  const auto temp = dir / *temp_name;
  auto file = files.create_new(temp);
  if (!file) return WriteResult::failed;
  // Renamed while still open, as the format's writers always have; closing can no longer lose data.
  if (!write_body(*file) || !file->sync() || !files.rename(temp, dir / final_name)) {
    const bool no_space = file->error() == FileError::no_space;
    file->close();
    files.remove(temp);
    return no_space ? WriteResult::no_space : WriteResult::failed;
  }
  file->close();
  // The rename itself reaches stable storage only with its folder. Once it has happened the new file is
  // in place, so a failure here is not reported: the previous content is already gone.
  files.sync_directory(dir);
  return WriteResult::written;
}

std::optional<std::string_view> temp_file_stem(std::string_view name) {
  if (!name.ends_with(kTempSuffix)) return std::nullopt;
  name.remove_suffix(kTempSuffix.size());
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && name.size() - dot - 1 == kRandomHexDigits && is_hex(name.substr(dot + 1)))
    return name.substr(0, dot);
  return name;
}

void remove_leftover_temp_files(const StorageEnv& env, const std::filesystem::path& dir,
                                const std::function<bool(std::string_view stem)>& ours) {
  const auto entries = env.files->list(dir);
  if (!entries) return;
  const std::int64_t now = env.now_ms();
  for (const auto& name : *entries) {
    const auto stem = temp_file_stem(name);
    if (!stem || !ours(*stem)) continue;
    const auto info = env.files->link_status(dir / name);
    if (!info || info->is_directory || now - info->modified_ms < kLeftoverAgeMs) continue;
    env.files->remove(dir / name);  // a failure leaves it for the next time
  }
}

}  // namespace lib
