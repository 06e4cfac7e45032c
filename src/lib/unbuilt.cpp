// Bodies of commands whose features are not in this build yet: each answers one plain sentence.
#include "backups/backup_folder.hpp"
#include "lib/earlier_versions.hpp"
#include "lib/project_files.hpp"

namespace lib {

namespace {
Outcome projects_unbuilt() { return Outcome::failure("Project files are not available in this build yet"); }
}  // namespace

Outcome list_projects(const shell::AppHandle&) { return projects_unbuilt(); }
Outcome load_project(const shell::AppHandle&, const std::string&) { return projects_unbuilt(); }
Outcome save_project(const shell::AppHandle&, const std::string&, const std::string&) { return projects_unbuilt(); }
Outcome list_backups(const shell::AppHandle&, const std::string&) { return projects_unbuilt(); }
Outcome load_backup(const shell::AppHandle&, const std::string&, const std::string&) { return projects_unbuilt(); }

}  // namespace lib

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
