// A fixture for the storage commands: temporary XDG folders, the real keyring under a service of this
// test process alone (removed at the end), an adjustable clock and a file system that can be told to fail.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "lib/keychain.hpp"
#include "lib/storage_env.hpp"
#include "shell/app_handle.hpp"
#include "test_support.hpp"

namespace storage_testing {

// Records the accounts it hands out, so that the test can remove them.
class RecordingKeychain : public lib::Keychain {
 public:
  explicit RecordingKeychain(std::unique_ptr<lib::Keychain> inner) : inner_(std::move(inner)) {}
  ~RecordingKeychain() override {
    for (const auto& account : accounts_)
      if (auto item = inner_->item(account)) item->remove();
  }
  std::unique_ptr<lib::KeychainItem> item(const std::string& account) override {
    accounts_.insert(account);
    return inner_->item(account);
  }

 private:
  std::unique_ptr<lib::Keychain> inner_;
  std::set<std::string> accounts_;
};

// A keychain in memory whose reads, writes and handles can be made to fail.
class FakeKeychain : public lib::Keychain {
 public:
  bool unavailable = false;
  lib::KeychainStatus read_status = lib::KeychainStatus::ok;  // failed: every read fails
  bool write_fails = false;
  bool remove_fails = false;
  std::map<std::string, std::string> values;
  int writes = 0;
  std::function<void()> after_write;  // another writer, just after each write

  std::unique_ptr<lib::KeychainItem> item(const std::string& account) override {
    if (unavailable) return nullptr;
    return std::make_unique<Item>(*this, account);
  }

 private:
  struct Item : lib::KeychainItem {
    Item(FakeKeychain& k, std::string a) : keychain(k), account(std::move(a)) {}
    lib::KeychainRead read() override {
      if (keychain.read_status == lib::KeychainStatus::failed) return {lib::KeychainStatus::failed, {}};
      auto it = keychain.values.find(account);
      if (it == keychain.values.end()) return {lib::KeychainStatus::missing, {}};
      return {lib::KeychainStatus::ok, it->second};
    }
    bool write(std::string_view value) override {
      if (keychain.write_fails) return false;
      ++keychain.writes;
      keychain.values[account] = std::string(value);
      if (keychain.after_write) keychain.after_write();
      return true;
    }
    lib::KeychainStatus remove() override {
      if (keychain.remove_fails) return lib::KeychainStatus::failed;
      return keychain.values.erase(account) ? lib::KeychainStatus::ok : lib::KeychainStatus::missing;
    }
    FakeKeychain& keychain;
    std::string account;
  };
};

// The process's file system, with steps that a test can make fail.
class FaultyFileSystem : public lib::FileSystem {
 public:
  bool fail_open_for_write = false;
  bool fail_append = false;
  bool fail_sync = false;
  bool fail_rename = false;
  bool fail_remove = false;
  std::optional<std::filesystem::path> fail_create_in;  // no new file can be made in this folder
  // A disk with this much room left: bytes written take from it, files removed or replaced give back.
  std::optional<std::uint64_t> free_bytes;

  bool create_directories(const std::filesystem::path& d) override { return real().create_directories(d); }
  std::optional<lib::FileInfo> stat(const std::filesystem::path& p) override { return real().stat(p); }
  std::optional<lib::FileInfo> link_status(const std::filesystem::path& p) override { return real().link_status(p); }
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& p) override { return real().resolve(p); }
  std::optional<std::vector<std::string>> list(const std::filesystem::path& d) override { return real().list(d); }
  std::optional<std::string> read_file(const std::filesystem::path& p) override { return real().read_file(p); }
  std::unique_ptr<lib::SequentialFile> open_for_read(const std::filesystem::path& p) override {
    return real().open_for_read(p);
  }
  std::unique_ptr<lib::WritableFile> open_for_write(const std::filesystem::path& p) override {
    if (fail_open_for_write) return nullptr;
    auto file = real().open_for_write(p);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  std::unique_ptr<lib::WritableFile> create_new(const std::filesystem::path& p) override {
    if (fail_open_for_write || (fail_create_in && p.parent_path() == *fail_create_in)) return nullptr;
    auto file = real().create_new(p);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  bool rename(const std::filesystem::path& a, const std::filesystem::path& b) override {
    if (fail_rename) return false;
    const auto replaced = real().link_status(b);
    if (!real().rename(a, b)) return false;
    if (replaced) give_back(replaced->size);
    return true;
  }
  bool sync_directory(const std::filesystem::path& d) override { return real().sync_directory(d); }
  bool remove(const std::filesystem::path& p) override {
    if (fail_remove) return false;
    const auto removed = real().link_status(p);
    if (!real().remove(p)) return false;
    if (removed) give_back(removed->size);
    return true;
  }

 private:
  static lib::FileSystem& real() { return lib::posix_file_system(); }
  void give_back(std::uint64_t n) {
    if (free_bytes) *free_bytes += n;
  }
  struct File : lib::WritableFile {
    File(FaultyFileSystem& f, std::unique_ptr<lib::WritableFile> i) : fs(f), inner(std::move(i)) {}
    bool append(std::string_view b) override {
      if (fs.fail_append) return failed(lib::FileError::other);
      if (fs.free_bytes) {
        if (b.size() > *fs.free_bytes) return failed(lib::FileError::no_space);
        *fs.free_bytes -= b.size();
      }
      return inner->append(b) || failed(inner->error());
    }
    bool sync() override { return fs.fail_sync ? failed(lib::FileError::other) : inner->sync() || failed(inner->error()); }
    bool close() override { return inner->close(); }
    lib::FileError error() const override { return error_; }
    bool failed(lib::FileError e) {
      error_ = e;
      return false;
    }
    FaultyFileSystem& fs;
    std::unique_ptr<lib::WritableFile> inner;
    lib::FileError error_ = lib::FileError::none;
  };
};

// Sets a file's (or a link's own) modification time, in milliseconds since the Unix epoch.
inline void set_modified(const std::filesystem::path& p, std::int64_t ms) {
  const timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The hidden files of a folder: temporary files left behind.
inline std::vector<std::string> hidden_files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename());
  return names;
}

// Runs `body` on a thread of its own and waits for it at most a minute; a body still waiting on the pipe at
// `fifo` is then set free by opening the pipe's other ends, and the test fails.
template <class Body>
auto within_time(const std::filesystem::path& fifo, Body body) {
  auto result = std::async(std::launch::async, body);
  if (result.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
    ADD_FAILURE() << "waited on " << fifo;
    std::signal(SIGPIPE, SIG_IGN);  // a writer set free writes into a closed pipe
    for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK})
      if (int fd = ::open(fifo.c_str(), flags); fd >= 0) ::close(fd);
  }
  return result.get();
}

// The keychain service of this test process (see own_keychain_service.cpp).
inline std::string test_service() { return std::getenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE"); }

struct StorageFixture : ::testing::Test {
  testing_support::TempDir home;
  RecordingKeychain real_keychain{lib::make_secret_service_keychain(test_service())};
  FaultyFileSystem files;
  std::int64_t now = 1'700'000'000'000;  // 2023-11-14T22:13:20Z
  lib::StorageEnv env;
  shell::AppHandle app;

  StorageFixture() {
    env.keychain = &real_keychain;
    env.files = &files;
    env.now_ms = [this] { return now; };
    env.random_bytes = lib::StorageEnv::system().random_bytes;
    const auto base = home.path;
    app.paths = shell::PathResolver("com.quillary.desktop", [base](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "XDG_DATA_HOME") return (base / "data").string();
      if (std::string(name) == "XDG_CONFIG_HOME") return (base / "config").string();
      if (std::string(name) == "HOME") return base.string();
      return std::nullopt;
    });
  }

  std::filesystem::path projects() const { return home.path / "data" / "com.quillary.desktop" / "projects"; }
  std::filesystem::path versions() const { return projects() / "backups"; }
};

}  // namespace storage_testing
