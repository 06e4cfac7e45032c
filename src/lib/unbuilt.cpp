// Bodies of commands whose features are not in this build yet: each answers one plain sentence.
#include "backups/backup_folder.hpp"

namespace backups {

namespace {
lib::Outcome unbuilt() { return lib::Outcome::failure("The backup folder is not available in this build yet"); }
}  // namespace

std::optional<std::vector<BackupFile>> read_backup_files(lib::Args& args) {
  const auto* files = args.value("files");
  if (!files) return std::nullopt;
  return std::vector<BackupFile>{};
}
lib::Outcome backup_folder(const shell::AppHandle&) { return lib::Outcome::success(nullptr); }
boost::asio::awaitable<lib::Outcome> choose_backup_folder(const shell::AppHandle&) { co_return unbuilt(); }
lib::Outcome clear_backup_folder(const shell::AppHandle&) { return unbuilt(); }
lib::Outcome write_backup(const shell::AppHandle&, const std::vector<BackupFile>&) { return unbuilt(); }

}  // namespace backups
