/*
 * Decides by a file lock which process is the first copy, and uses a Unix socket beside it to
 * reach that copy. A start that gets the lock begins listening and becomes a FirstInstance; one
 * that doesn't connects and waits for the word "shown", retrying both steps until its patience
 * ends. The first copy answers from answer_waiting(), which its owner must call when the listening
 * socket becomes readable. The lock must outlive the socket file, since holding it is what permits
 * removing or binding that path.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace shell {

namespace {

constexpr char kShown[] = "shown\n";

// The first 16 hex digits of the SHA-256 of the data folder's path.
std::string name_of(const std::filesystem::path& data_dir) {
  std::error_code ec;
  // Different spellings of one folder, such as a path through a symlink, must give one name, or
  // two copies would run on the same data. The weak form also accepts a folder that doesn't exist
  // yet.
  auto canonical = std::filesystem::weakly_canonical(data_dir, ec);
  const std::string text = (ec ? data_dir.lexically_normal() : canonical).string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 8)
    std::memset(digest, 0, sizeof digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (int i = 0; i < 8; ++i) {
    name += kHex[digest[i] >> 4];
    name += kHex[digest[i] & 15];
  }
  return name;
}

std::optional<sockaddr_un> address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must fit with its closing null. A longer one is refused rather than cut, as a cut
  // path could name another socket.
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool same_user(int socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies these credentials, so the peer can't state a user id of its own choosing.
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

int listen_at(const std::filesystem::path& path) {
  const auto address = address_of(path);
  if (!address) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // bind() fails on a path that exists. The caller holds the lock here, so no other first copy is
  // using this socket.
  unlink(path.c_str());  // left by a copy that was killed
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the copy listening at `path` to show its window; true once it said it did.
bool hand_over(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  const auto address = address_of(path);
  if (!address) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool shown = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 && same_user(fd)) {
    std::string answer;
    pollfd in{fd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + wait;
    // A stream may deliver the six bytes in pieces, so reading goes on until they are complete,
    // and each poll gets just the time left before the common deadline.
    while (answer.size() < sizeof kShown - 1) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[16];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    shown = answer == kShown;
  }
  close(fd);
  return shown;
}

}  // namespace

FirstInstance::FirstInstance(int lock_fd, int listen_fd, std::filesystem::path lock_path,
                             std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), lock_path_(std::move(lock_path)), socket_path_(std::move(socket_path)) {}

FirstInstance::~FirstInstance() {
  // The socket goes before the lock is released; in the other order this could delete the socket a
  // new first copy had just bound.
  if (listen_fd_ >= 0) {
    unlink(socket_path_.c_str());
    close(listen_fd_);
  }
  // Removed while still locked: a start that opened it meanwhile finds the path gone and tries again.
  if (lock_fd_ >= 0) {
    unlink(lock_path_.c_str());
    close(lock_fd_);
  }
}

int FirstInstance::answer_waiting() {
  int answered = 0;
  for (;;) {
    // The listening socket is non-blocking, so an empty queue ends the loop with an error instead
    // of waiting.
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return answered;
    }
    if (same_user(fd)) {
      // Without MSG_NOSIGNAL, a start that has already given up would end this process with
      // SIGPIPE.
      send(fd, kShown, sizeof kShown - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ++answered;
    }
    close(fd);
  }
}

InstanceClaim claim_instance(const std::filesystem::path& runtime_dir, const std::filesystem::path& data_dir,
                             std::chrono::milliseconds patience) {
  std::error_code ec;
  const bool made = std::filesystem::create_directories(runtime_dir, ec);
  if (made) chmod(runtime_dir.c_str(), 0700);
  const std::string name = name_of(data_dir);
  const auto lock_path = runtime_dir / (name + ".lock");
  const auto socket_path = runtime_dir / (name + ".sock");
  const auto end = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return std::make_unique<FirstInstance>(-1, -1, lock_path, socket_path);
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
      // The lock counts only while the path still names the file that was locked.
      struct stat held {}, named {};
      // Say B opens the file, then A deletes it and exits: B now locks a file without a name,
      // while C could create and lock a new one, making two first copies. Comparing device and
      // inode catches this, and B starts over.
      if (fstat(lock, &held) == 0 && stat(lock_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return std::make_unique<FirstInstance>(lock, listen_at(socket_path), lock_path, socket_path);
      close(lock);
      continue;
    }
    close(lock);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // A wait of zero still tries to connect but reads no answer.
    if (hand_over(socket_path, std::max(left, std::chrono::milliseconds(0)))) return HandedToRunningCopy{};
    if (std::chrono::steady_clock::now() >= end) return RunningCopySilent{};
    // The first copy is still starting (not listening yet) or just ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace shell
