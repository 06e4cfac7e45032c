// Replacing a file whole: a hidden temporary file of its own beside the target, flushed to stable
// storage, then renamed over the target.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "lib/storage_env.hpp"

namespace lib {

// The temporary file is `<temp_stem>.<16 random hex digits>.tmp`, made new (never an existing file),
// so that two writers of one target never write into the same file. `write_body` writes the new
// content into it; false ends the write. On any failure the temporary file is removed and the target
// keeps its previous content.
bool write_file_atomically(const StorageEnv& env, const std::filesystem::path& dir, const std::string& temp_stem,
                           const std::string& final_name, const std::function<bool(WritableFile&)>& write_body);

}  // namespace lib
