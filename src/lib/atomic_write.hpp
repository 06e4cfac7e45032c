// Replacing a file whole: a hidden temporary file of its own beside the target, flushed to stable
// storage, then renamed over the target.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/storage_env.hpp"

namespace lib {

enum class WriteResult { written, failed, no_space };

// A temporary file younger than this may belong to a write still going on.
inline constexpr std::int64_t kLeftoverAgeMs = 60'000;

// The temporary file is `<temp_stem>.<16 random hex digits>.tmp`, made new (never an existing file),
// so that two writers of one target never write into the same file. `write_body` writes the new
// content into it; false ends the write. On any failure the temporary file is removed and the target
// keeps its previous content; no_space tells that the file system had no room for it.
WriteResult write_file_atomically(const StorageEnv& env, const std::filesystem::path& dir, const std::string& temp_stem,
                                  const std::string& final_name, const std::function<bool(WritableFile&)>& write_body);

// The stem of a temporary file's name: `<stem>.<16 hex digits>.tmp`, or `<stem>.tmp` as earlier
// versions of the app named them; nothing for any other name.
std::optional<std::string_view> temp_file_stem(std::string_view file_name);

// Removes the temporary files in `dir` that writes killed before their end left behind: those whose stem
// `ours` accepts and that are at least a minute old.
void remove_leftover_temp_files(const StorageEnv& env, const std::filesystem::path& dir,
                                const std::function<bool(std::string_view stem)>& ours);

}  // namespace lib
