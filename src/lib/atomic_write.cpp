#include "lib/atomic_write.hpp"

#include <array>

namespace lib {

namespace {

std::optional<std::string> unique_temp_name(const StorageEnv& env, const std::string& stem) {
  std::array<unsigned char, 8> random{};
  if (!env.random_bytes(random.data(), random.size())) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = stem + ".";
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name + ".tmp";
}

}  // namespace

bool write_file_atomically(const StorageEnv& env, const std::filesystem::path& dir, const std::string& temp_stem,
                           const std::string& final_name, const std::function<bool(WritableFile&)>& write_body) {
  FileSystem& files = *env.files;
  const auto temp_name = unique_temp_name(env, temp_stem);
  if (!temp_name) return false;
  const auto temp = dir / *temp_name;
  auto file = files.create_new(temp);
  if (!file) return false;
  // Renamed while still open, as the format's writers always have; closing can no longer lose data.
  if (!write_body(*file) || !file->sync() || !files.rename(temp, dir / final_name)) {
    file->close();
    files.remove(temp);
    return false;
  }
  file->close();
  // The rename itself reaches stable storage only with its folder. Once it has happened the new file is
  // in place, so a failure here is not reported: the previous content is already gone.
  files.sync_directory(dir);
  return true;
}

}  // namespace lib
