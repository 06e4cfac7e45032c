// The backup folder the user chooses, and copies written into it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lib/args.hpp"
#include "lib/outcome.hpp"
#include "shell/app_handle.hpp"

namespace backups {

struct BackupFile {
  std::string name;
  std::string data;  // standard base64, decoded just before the file is written
};

// Reads the `files` argument of write_backup; on a bad shape it fails the read through args.
std::optional<std::vector<BackupFile>> read_backup_files(lib::Args& args);

lib::Outcome backup_folder(const shell::AppHandle& app);
boost::asio::awaitable<lib::Outcome> choose_backup_folder(const shell::AppHandle& app);
lib::Outcome clear_backup_folder(const shell::AppHandle& app);
lib::Outcome write_backup(const shell::AppHandle& app, const std::vector<BackupFile>& files);

}  // namespace backups
