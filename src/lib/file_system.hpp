// The file system as the host's storage code sees it; tests may wrap it to make a step fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// Why a step on a file failed, as far as its caller acts on it.
enum class FileError { none, no_space, other };

// A file open for writing; closed when destroyed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool append(std::string_view bytes) = 0;
  // Flushes the file's data to stable storage.
  virtual bool sync() = 0;
  virtual bool close() = 0;
  // Why the last failed append, sync or close failed.
  virtual FileError error() const { return FileError::other; }
};

// A file open for reading from its start.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Up to `n` bytes into `out` (empty at the end); nothing on a failure.
  virtual std::optional<std::string_view> read(std::size_t n, char* out) = 0;
};

struct FileInfo {
  std::uint64_t size = 0;
  bool is_directory = false;
  bool is_link = false;  // only from link_status
  std::int64_t modified_ms = 0;  // milliseconds since the Unix epoch
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Makes the folder with all its parents (mode 0777 less the creation mask); true when it exists.
  virtual bool create_directories(const std::filesystem::path& dir) = 0;
  // Metadata, links followed; nothing when it cannot be read.
  virtual std::optional<FileInfo> stat(const std::filesystem::path& path) = 0;
  // Metadata of the entry itself: a link is not followed.
  virtual std::optional<FileInfo> link_status(const std::filesystem::path& path) = 0;
  // The absolute path with every link followed; nothing when it, or what a link names, does not exist.
  virtual std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) = 0;
  // The names of a folder's entries, in no order; nothing when it cannot be listed.
  virtual std::optional<std::vector<std::string>> list(const std::filesystem::path& dir) = 0;
  // The whole file. Reading and opening refuse anything but a regular file (links followed), so that
  // a pipe or a device never holds the caller up.
  virtual std::optional<std::string> read_file(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<SequentialFile> open_for_read(const std::filesystem::path& path) = 0;
  // Creates or truncates the regular file, mode 0666 less the creation mask.
  virtual std::unique_ptr<WritableFile> open_for_write(const std::filesystem::path& path) = 0;
  // Creates a file that must not exist yet (nor be a link), mode 0666 less the creation mask.
  virtual std::unique_ptr<WritableFile> create_new(const std::filesystem::path& path) = 0;
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Flushes a folder's entries (a rename inside it) to stable storage.
  virtual bool sync_directory(const std::filesystem::path& dir) = 0;
  virtual bool remove(const std::filesystem::path& path) = 0;
};

// The process's own file system.
FileSystem& posix_file_system();

}  // namespace lib
