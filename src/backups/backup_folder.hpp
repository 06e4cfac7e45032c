// The backup folder the user chooses, and copies written into it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/args.hpp"
#include "lib/outcome.hpp"
#include "lib/result.hpp"
#include "lib/storage_env.hpp"
#include "shell/app_handle.hpp"

namespace backups {

struct BackupFile {
  std::string name;
  std::string data;  // standard base64, decoded just before the file is written
};

// The setting: the chosen folder, or none.
struct Settings {
  std::optional<std::string> folder;
};

inline constexpr std::size_t kMaxFilesPerCall = 8;
inline constexpr std::size_t kMaxBackupFileBytes = 67'108'864;
inline constexpr const char* kPickerTitle = "Choose where Framewick Studio keeps backups";

// Reads the `files` argument of write_backup: a list of objects {name, data} or pairs [name, data].
// `args_text` is the arguments as sent, where a key given twice is still visible. A bad shape anywhere
// in the list fails the read through args.
std::optional<std::vector<BackupFile>> read_backup_files(lib::Args& args, const std::string& args_text);

// A stem of 1 to 120 bytes of letters and digits of any script, spaces, -, _, ( and ), with no space at
// either end, a dot, and pdf, fdx, fountain or quillary.
bool is_valid_backup_name(std::string_view name);

lib::Result<std::filesystem::path> backup_settings_path(const lib::StorageEnv& env, const shell::AppHandle& app);
Settings read_backup_settings(const lib::StorageEnv& env, const shell::AppHandle& app);
lib::Outcome save_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app, const Settings& settings);

lib::Outcome backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app);
boost::asio::awaitable<lib::Outcome> choose_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app);
lib::Outcome clear_backup_folder(const lib::StorageEnv& env, const shell::AppHandle& app);
lib::Outcome write_backup(const lib::StorageEnv& env, const shell::AppHandle& app,
                          const std::vector<BackupFile>& files);

// The same on the process's files.
lib::Outcome backup_folder(const shell::AppHandle& app);
boost::asio::awaitable<lib::Outcome> choose_backup_folder(const shell::AppHandle& app);
lib::Outcome clear_backup_folder(const shell::AppHandle& app);
lib::Outcome write_backup(const shell::AppHandle& app, const std::vector<BackupFile>& files);

}  // namespace backups
