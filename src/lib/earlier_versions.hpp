// Earlier versions of a project under <app data>/projects/backups.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/outcome.hpp"
#include "lib/storage_env.hpp"
#include "shell/app_handle.hpp"

namespace lib {

using VersionStamp = unsigned __int128;

inline constexpr std::int64_t kVersionSpacingMs = 600'000;
inline constexpr std::size_t kNewestVersionsKept = 12;
inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::size_t kDaysKept = 30;

// The time stamp read back from a version's file name, when it holds one.
std::optional<VersionStamp> version_stamp(std::string_view file_name);
// <name>.<milliseconds, at least 15 digits>.quillary
std::string version_file_name(std::string_view project, std::int64_t ms);
// The file names of a project's versions in the backups folder, sorted ascending.
std::vector<std::string> list_backup_names(const StorageEnv& env, const std::filesystem::path& backups,
                                           std::string_view project);

// Before a save replaces `project_file`: keeps a copy of it when one is due, then prunes. Never fails;
// answers the copy it made.
std::optional<std::filesystem::path> backup_before_save(const StorageEnv& env, const std::filesystem::path& projects,
                                                        std::string_view project,
                                                        const std::filesystem::path& project_file);
// Keeps the 12 newest versions and the newest of each of the 30 most recent days that have one.
void prune_backups(const StorageEnv& env, const std::filesystem::path& backups, std::string_view project,
                   std::int64_t now_ms);

Outcome list_backups(const StorageEnv& env, const shell::AppHandle& app, const std::string& name);
Outcome load_backup(const StorageEnv& env, const shell::AppHandle& app, const std::string& name,
                    const std::string& file);

// The same on the system's files and keychain.
Outcome list_backups(const shell::AppHandle& app, const std::string& name);
Outcome load_backup(const shell::AppHandle& app, const std::string& name, const std::string& file);

}  // namespace lib
