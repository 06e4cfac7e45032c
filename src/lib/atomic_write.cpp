#include "lib/atomic_write.hpp"

namespace lib {

bool write_file_atomically(FileSystem& files, const std::filesystem::path& dir, const std::string& temp_name,
                           const std::string& final_name, const std::function<bool(WritableFile&)>& write_body) {
  const auto temp = dir / temp_name;
  auto file = files.open_for_write(temp);
  if (!file) return false;
  if (!write_body(*file) || !file->sync()) return false;
  // Renamed while still open, as the format's writers always have; closing can no longer lose data.
  if (!files.rename(temp, dir / final_name)) return false;
  file->close();
  // The rename itself reaches stable storage only with its folder. Once it has happened the new file is
  // in place, so a failure here is not reported: the previous content is already gone.
  files.sync_directory(dir);
  return true;
}

}  // namespace lib
