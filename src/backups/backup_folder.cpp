/*
 * Keeps one setting, the path of the folder that receives backups, and writes copies into that
 * folder. The setting lives in a small JSON file that is read afresh whenever the folder is
 * needed, so nothing is cached in memory. Choosing runs from the picker through a directory check
 * to save_backup_folder, and clearing saves an empty setting by the same route. Both backup_folder
 * and write_backup go through usable_folder, which turns an unset or vanished folder into no
 * folder. The overloads at the end run the same code on the process's own storage.
 */
#include "backups/backup_folder.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

#include "lib/atomic_write.hpp"
#include "lib/base64.hpp"
#include "lib/utf8.hpp"

namespace backups {

namespace {

using json = nlohmann::json;
using lib::Outcome;

constexpr const char* kFolderUnavailable = "The backup folder isn't available. Is the drive connected?";

bool is_stem_char(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_' || c == '(' || c == ')' || lib::is_name_character(c);
}

std::optional<std::string> folder_of(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

// The set folder when it is an existing folder now.
std::optional<std::string> usable_folder(const lib::StorageEnv& env, const shell::AppHandle& app) {
  auto settings = read_backup_settings(env, app);
  if (!settings.folder) return std::nullopt;
  const auto info = env.files->stat(*settings.folder);
  // The setting itself is left as it is, so a folder on an unplugged drive works again once the
  // drive is back.
  if (!info || !info->is_directory) return std::nullopt;
  return settings.folder;
}

// Waits for the dialog service's folder picker, resuming on the task's own executor.
boost::asio::awaitable<shell::FolderPick> pick_folder(shell::DialogService& dialog) {
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(shell::FolderPick)>(
      [&dialog](auto handler) {
        // The handler can only be moved; behind a shared pointer it fits in a callback that may be
        // copied.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        dialog.pick_folder(kPickerTitle, [shared](shell::FolderPick pick) {
          auto executor = boost::asio::get_associated_executor(*shared);
          // Posted rather than called, so the task does not resume inside the dialog's own
          // callback.
          boost::asio::post(executor, [shared, pick = std::move(pick)]() mutable { std::move(*shared)(std::move(pick)); });
        });
      },
      boost::asio::use_awaitable);
}

}  // namespace

bool is_valid_backup_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const auto stem = name.substr(0, dot), extension = name.substr(dot + 1);
  if (extension != "pdf" && extension != "fdx" && extension != "fountain" && extension != "quillary") return false;
  // The limit counts bytes, not characters: 60 two-byte letters fill it.
  if (stem.empty() || stem.size() > 120 || stem.front() == ' ' || stem.back() == ' ') return false;
  const auto characters = lib::decode_utf8(stem);
  return characters && std::all_of(characters->begin(), characters->end(), is_stem_char);
}

lib::Result<std::filesystem::path> backup_settings_path(const lib::StorageEnv& env, const shell::AppHandle& app) {
  using R = lib::Result<std::filesystem::path>;
  const auto config = app.paths.app_config_dir();
  if (!config) return R::fail("No settings folder");
  if (!env.files->create_directories(*config)) return R::fail("Could not create the settings folder");
  return R::ok(*config / "backup-folder.json");
}

// A failure on the way, from an unavailable settings folder to broken JSON, reads as no folder
// chosen. Looking up the path creates the settings folder if need be, so even a read may change
// the disk.
Settings read_backup_settings(const lib::StorageEnv& env, const shell::AppHandle& app) {
  auto path = backup_settings_path(env, app);
  if (!path) return {};
  auto text = env.files->read_file(*path);
  if (!text) return {};
  // With exceptions off, broken text gives a discarded value, which is neither object nor array
  // and falls through to the last return.
  const auto value = json::parse(*text, nullptr, false);
  if (value.is_object()) {
    auto it = value.find("folder");
    return {it == value.end() ? std::nullopt : folder_of(*it)};
  }
  if (value.is_array() && value.size() == 1) return {folder_of(value[0])};
  return {};
}

// The text is built before the file is opened, so a path that cannot be encoded leaves the old
// setting intact.
Outcome save_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app, const Settings& settings) {
  std::string text;
  try {
    text = json{{"folder", settings.folder ? json(*settings.folder) : json(nullptr)}}.dump();
  } catch (const json::exception&) {
    return Outcome::failure("Could not save the setting");  // a path that is not UTF-8
  }
  auto path = backup_settings_path(env, app);
  if (!path) return Outcome::failure(path.error());
  // The one file written in place: a lost setting only makes the writer choose the folder again.
  auto file = env.files->open_for_write(*path);
  if (!file || !file->append(text) || !file->close()) return Outcome::failure("Could not save the setting");
  return Outcome::success(nullptr);
}

// An unset folder and one that is gone both answer null here, while write_backup treats the same
// case as a failure.
Outcome backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app) {
  auto folder = usable_folder(env, app);
  if (!folder) return Outcome::success(nullptr);
  return Outcome::success(*folder);
}

// env and app are held by reference across the wait for the picker, so both must outlive the
// awaitable. Cancelling leaves the earlier setting in place, and a new folder is answered only
// after it has been saved.
boost::asio::awaitable<Outcome> choose_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app) {
  if (!app.dialog) co_return Outcome::failure("That folder can't be used");
  const auto pick = co_await pick_folder(*app.dialog);
  if (pick.cancelled) co_return Outcome::success(nullptr);
  if (!pick.path) co_return Outcome::failure("That folder can't be used");
  const auto info = env.files->stat(*pick.path);
  if (!info || !info->is_directory) co_return Outcome::failure("That folder can't be used");
  auto saved = save_backup_folder(env, app, Settings{pick.path});
  if (!saved.ok) co_return saved;
  co_return Outcome::success(*pick.path);
}

Outcome clear_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app) {
  return save_backup_folder(env, app, Settings{});
}

// Files are handled one after another, and the first failure ends the call without undoing the
// copies already made. Success carries the number written: ten good files give 8.
Outcome write_backup(const lib::StorageEnv& env, const shell::AppHandle& app, const std::vector<BackupFile>& files) {
  const auto folder = usable_folder(env, app);
  if (!folder) return Outcome::failure(kFolderUnavailable);
  std::size_t written = 0;
  for (const auto& file : files) {
    if (written == kMaxFilesPerCall) break;  // the rest are not looked at
    if (!is_valid_backup_name(file.name)) return Outcome::failure("A backup file had an unexpected name");
    auto bytes = lib::base64_decode(file.data);
    if (!bytes) return Outcome::failure("A backup file was damaged");
    if (bytes->size() > kMaxBackupFileBytes) return Outcome::failure("A backup file was too large");
    // For a.pdf this is .a.pdf. The clean-up below compares the whole stem, so leftovers of other
    // backups stay.
    const auto temp_stem = "." + file.name;
    // A write of this file that was killed before its end left its temporary file behind.
    lib::remove_leftover_temp_files(env, *folder, [&](std::string_view stem) { return stem == temp_stem; });
    const auto result = lib::write_file_atomically(env, *folder, temp_stem, file.name,
                                                   [&](lib::WritableFile& out) { return out.append(*bytes); });
    if (result != lib::WriteResult::written) return Outcome::failure("Could not write to the backup folder");
    ++written;
  }
  return Outcome::success(written);
}

Outcome backup_folder(const shell::AppHandle& app) { return backup_folder(lib::StorageEnv::system(), app); }
boost::asio::awaitable<Outcome> choose_backup_folder(const shell::AppHandle& app) {
  return choose_backup_folder(lib::StorageEnv::system(), app);
}
Outcome clear_backup_folder(const shell::AppHandle& app) { return clear_backup_folder(lib::StorageEnv::system(), app); }
Outcome write_backup(const shell::AppHandle& app, const std::vector<BackupFile>& files) {
  return write_backup(lib::StorageEnv::system(), app, files);
}

}  // namespace backups
