// The file system through POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "lib/file_system.hpp"

namespace lib {

namespace {

// An exhausted disk quota (EDQUOT) counts as no space just like a full disk, since deleting files
// can cure both; any other errno becomes FileError::other.
FileError error_of(int error) { return error == ENOSPC || error == EDQUOT ? FileError::no_space : FileError::other; }

// Owns the descriptor. The destructor closes it but can report nothing, so a caller that must know
// whether the close succeeded calls close() itself first.
class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { close(); }

  bool append(std::string_view bytes) override {
    // One write may take only part of the bytes: if 4096 of 10000 go out, the loop comes round
    // with the remaining 5904. An interrupted write is simply tried again. After a failure, an
    // unknown part of `bytes` may already be in the file.
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return failed(n < 0 ? errno : ENOSPC);  // a write of nothing: the disk is full
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Linux has no full-synchronise file control: fsync is its full flush (it also asks the drive to
  // empty its cache where the file system supports barriers).
  bool sync() override { return ::fsync(fd_) == 0 || failed(errno); }

  // Calling it again is harmless and answers true. The descriptor is forgotten before ::close
  // runs, because Linux releases the number even when close reports an error; a second try could
  // close a file another thread has just opened.
  bool close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || failed(errno);
  }

  FileError error() const override { return error_; }

 private:
  // Records the reason and answers false, so that callers can return it directly or chain it after
  // `||`. A later success does not reset the recorded reason.
  bool failed(int error) {
    error_ = error_of(error);
    return false;
  }
  int fd_;
  FileError error_ = FileError::none;
};

// The time is cut to whole milliseconds: 12 s and 345,678,901 ns give 12,345. The link flag can
// only be true for data from lstat, as stat describes what the link names.
FileInfo info_of(const struct ::stat& st) {
  return FileInfo{static_cast<std::uint64_t>(st.st_size), S_ISDIR(st.st_mode), S_ISLNK(st.st_mode),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000};
}

class PosixSequentialFile : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override { ::close(fd_); }

  // May answer fewer than `n` bytes before the end of the file; only an empty view means the end.
  // The view points into `out`, so it lasts only as long as that buffer keeps its contents.
  std::optional<std::string_view> read(std::size_t n, char* out) override {
    for (;;) {
      const ssize_t got = ::read(fd_, out, n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      return std::string_view(out, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
};

// Opens without waiting (a pipe with no writer would block the open) and keeps the descriptor only
// for a regular file; -1 otherwise.
int open_regular(const std::filesystem::path& path, int flags) {
  // The mode matters only when `flags` holds O_CREAT. O_CLOEXEC keeps the descriptor from leaking
  // into programs the process starts.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct ::stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the one that will be used
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

class PosixFileSystem : public FileSystem {
 public:
  bool create_directories(const std::filesystem::path& dir) override {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The folder check decides the answer, not the creation: a folder that was already there gives
    // true, a plain file under that name false.
    return std::filesystem::is_directory(dir, ec);
  }

  std::optional<FileInfo> stat(const std::filesystem::path& path) override {
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
  }

  std::optional<FileInfo> link_status(const std::filesystem::path& path) override {
    struct ::stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return info_of(st);
  }

  std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) override {
    // With a null buffer realpath allocates the result itself, which is why it is released with
    // free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::filesystem::path out(resolved);
    std::free(resolved);
    return out;
  }

  std::optional<std::vector<std::string>> list(const std::filesystem::path& dir) override {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name(e->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
  }

  std::optional<std::string> read_file(const std::filesystem::path& path) override {
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct ::stat st {};
    std::string bytes;
    // The size only saves reallocations. The loop below reads until read answers 0, so a file that
    // grows or shrinks meanwhile is still read to its actual end.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
  }

  std::unique_ptr<SequentialFile> open_for_read(const std::filesystem::path& path) override {
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixSequentialFile>(fd);
  }

  std::unique_ptr<WritableFile> open_for_write(const std::filesystem::path& path) override {
    // Truncating only once the file is known to be regular.
    const int fd = open_regular(path, O_WRONLY | O_CREAT);
    if (fd < 0) return nullptr;
    if (::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixWritableFile>(fd);
  }

  // O_EXCL makes the existence check and the creation one step, so two callers cannot both create
  // the same file.
  std::unique_ptr<WritableFile> create_new(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWritableFile>(fd);
  }

  // Replaces an existing `to` in one step, but only within one file system; across two it fails,
  // so the caller has to keep both paths on the same one.
  bool rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool sync_directory(const std::filesystem::path& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }

  // Unlinks a single name: a link goes while the file it names stays, and a folder is refused.
  bool remove(const std::filesystem::path& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

// Built on first use and shared by all callers; the class has no fields, so they share no state
// through it.
FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace lib
