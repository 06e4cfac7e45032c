// Encrypted project files under <app data>/projects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/outcome.hpp"
#include "lib/project_cipher.hpp"
#include "lib/result.hpp"
#include "lib/storage_env.hpp"
#include "shell/app_handle.hpp"

namespace lib {

inline constexpr std::uint64_t kMaxProjectText = 67'108'864;  // 64 MiB
inline constexpr std::uint64_t kMaxProjectFile = 67'108'928;  // room for the format's 35 bytes and a margin
inline constexpr std::string_view kProjectExtension = ".quillary";

// <app data>/projects, made together with its backups folder.
Result<std::filesystem::path> projects_dir(const StorageEnv& env, const shell::AppHandle& app);
bool is_valid_project_name(std::string_view name);
// The project's file in the projects folder, for a valid name.
Result<std::filesystem::path> project_path(const std::filesystem::path& projects, std::string_view name);
// The 32-byte key of the keychain entry quillary.files, made and stored when there is none.
Result<FileKey> file_key(const StorageEnv& env);
// A project file's bytes to the project text: encrypted, or plain UTF-8 of an earlier kind.
Result<std::string> read_project_file(const StorageEnv& env, const std::filesystem::path& path);

// Removes the temporary files that saves killed before their end left in the projects folder and its
// backups folder, once they are a minute old: of the project `name`, or of every project.
void remove_leftover_saves(const StorageEnv& env, const std::filesystem::path& projects,
                           std::optional<std::string_view> name);
// The same for every project at start, when the projects folder exists; nothing is made.
void remove_leftover_saves(const StorageEnv& env, const shell::PathResolver& paths);

Outcome list_projects(const StorageEnv& env, const shell::AppHandle& app);
Outcome load_project(const StorageEnv& env, const shell::AppHandle& app, const std::string& name);
Outcome save_project(const StorageEnv& env, const shell::AppHandle& app, const std::string& name,
                     const std::string& contents);

// The same on the system's keychain, files and clock.
Outcome list_projects(const shell::AppHandle& app);
Outcome load_project(const shell::AppHandle& app, const std::string& name);
Outcome save_project(const shell::AppHandle& app, const std::string& name, const std::string& contents);

}  // namespace lib
