// Where a file the page downloads lands: the name it suggests, made safe, in a folder, never over
// a file that is already there.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

// The suggested name as a plain file name: its last path part, without control characters or
// leading dots; "download" when nothing is left.
std::string safe_download_name(const std::string& suggested);

// The first of "name.ext", "name (2).ext", "name (3).ext", … that does not exist in the folder.
std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name);

}  // namespace shell
