// Where a file the page downloads lands: the name it suggests, made safe, in a folder, never over
// a file that is already there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace shell {

// The longest file name, in bytes, that the usual file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The suggested name as a plain file name: its last path part, without control characters or
// leading dots, at most 255 bytes with its extension kept; "download" when nothing is left.
std::string safe_download_name(const std::string& suggested);

// The name cut to at most `max_bytes` bytes of UTF-8, never inside a character, with its extension kept.
std::string fit_file_name(const std::string& name, std::size_t max_bytes = kMaxFileNameBytes);

// Whether a path names an entry: absent, present, or unknown (it cannot be looked up).
enum class EntryState { absent, present, unknown };
using EntryProbe = std::function<EntryState(const std::filesystem::path&)>;

// The first of "name.ext", "name (2).ext", "name (3).ext", … that does not exist in the folder, each
// cut to 255 bytes. A path that cannot be looked up ends the search with that path: whatever is
// there, the download is never allowed to replace it.
std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name,
                                         const EntryProbe& probe = {});

}  // namespace shell
