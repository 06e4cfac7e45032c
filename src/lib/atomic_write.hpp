// Replacing a file whole: a hidden temporary file beside the target, flushed to stable storage, then
// renamed over the target.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "lib/file_system.hpp"

namespace lib {

// `write_body` writes the new content into the open temporary file; false ends the write. On any
// failure the temporary file stays behind (the next write of the same name truncates it) and the target
// keeps its previous content.
bool write_file_atomically(FileSystem& files, const std::filesystem::path& dir, const std::string& temp_name,
                           const std::string& final_name, const std::function<bool(WritableFile&)>& write_body);

}  // namespace lib
