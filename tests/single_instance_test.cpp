// One running copy per user and data folder: a later start hands over to the first and ends.
#include "shell/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::claim_instance;
using shell::FirstInstance;

// Moves the ownership out of the claim. Null means that the claim ended in one of the other
// outcomes, so the callers can test for it directly.
std::unique_ptr<FirstInstance> first(shell::InstanceClaim claim) {
  auto* held = std::get_if<std::unique_ptr<FirstInstance>>(&claim);
  return held ? std::move(*held) : nullptr;
}

// Answers later starts on a thread, as the app's main loop does; counts them.
struct Answering {
  FirstInstance& instance;
  std::atomic<int> answered{0};
  std::atomic<bool> stop{false};
  // Declared last on purpose: members are initialised in order, so the flag and the counter exist
  // before the thread reads them.
  std::thread thread{[this] {
    while (!stop) {
      // The wait ends after 20 ms even when nobody connects, so that the loop sees the stop flag
      // and the destructor's join returns.
      pollfd in{instance.listen_fd(), POLLIN, 0};
      if (poll(&in, 1, 20) > 0) answered += instance.answer_waiting();
    }
  }};
  ~Answering() {
    stop = true;
    thread.join();
  }
};

struct SingleInstance : ::testing::Test {
  testing_support::TempDir dir;
  fs::path runtime = dir.path / "runtime" / "com.quillary.desktop";
  fs::path data = dir.path / "data" / "com.quillary.desktop";
};

TEST_F(SingleInstance, ALaterStartOnTheSameFoldersHandsOverToTheFirst) {
  auto one = first(claim_instance(runtime, data));
  ASSERT_TRUE(one);
  ASSERT_GE(one->listen_fd(), 0);
  EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms::owner_all);
  Answering answering{*one};
  for (int start = 0; start < 3; ++start)
    EXPECT_TRUE(std::holds_alternative<shell::HandedToRunningCopy>(claim_instance(runtime, data))) << start;
  // The same folder by another spelling is the same folder.
  EXPECT_TRUE(std::holds_alternative<shell::HandedToRunningCopy>(claim_instance(runtime, data / ".." / data.filename())));
  // A later start has its answer before the answering thread counts it.
  for (const auto end = std::chrono::steady_clock::now() + 60s; answering.answered < 4 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(5ms);
  // Three starts from the loop and one with the other spelling of the data folder.
  EXPECT_EQ(answering.answered, 4);

  // Other folders run side by side.
  auto other = first(claim_instance(runtime, dir.path / "other" / "com.quillary.desktop"));
  EXPECT_TRUE(other);
}

TEST_F(SingleInstance, TheNameIsFreeOnceTheFirstEnds) {
  auto one = first(claim_instance(runtime, data));
  ASSERT_TRUE(one);
  one.reset();
  EXPECT_TRUE(fs::is_empty(runtime));
  auto two = first(claim_instance(runtime, data));
  EXPECT_TRUE(two);
}

TEST_F(SingleInstance, AFirstThatDoesNotAnswerIsNotReplaced) {
  auto one = first(claim_instance(runtime, data));
  ASSERT_TRUE(one);
  const auto start = std::chrono::steady_clock::now();
  // Nothing answers on the first instance's socket here, so the claim waits out its 300 ms and
  // reports the silence instead of taking over.
  EXPECT_TRUE(std::holds_alternative<shell::RunningCopySilent>(claim_instance(runtime, data, 300ms)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST_F(SingleInstance, WhatAKilledCopyLeftIsTakenOver) {
  // A socket file nobody listens on and an unlocked lock file.
  fs::create_directories(runtime);
  // A real claim is made first only to learn the names of the two files; releasing it removes
  // them, and the loop below puts stale ones in their place.
  auto one = first(claim_instance(runtime, data));
  ASSERT_TRUE(one);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(runtime)) left.push_back(e.path());
  ASSERT_EQ(left.size(), 2u);
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  one.reset();
  for (const auto& path : left) {
    if (path.extension() == ".lock") {
      // Creates the lock file without locking it, as it would be after its holder died.
      std::ofstream(path) << "";
    } else {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path.c_str());
      ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
  }
  // Binding created the socket file, and closing the descriptor does not delete it. As listen was
  // never called, a connection to it is refused.
  close(dead);
  auto again = first(claim_instance(runtime, data, 1s));
  ASSERT_TRUE(again);
  Answering answering{*again};
  EXPECT_TRUE(std::holds_alternative<shell::HandedToRunningCopy>(claim_instance(runtime, data)));
}

TEST_F(SingleInstance, AnUnusableRuntimeFolderLetsTheAppRunAlone) {
  // A plain file takes the place of the runtime folder's parent, so the folder cannot be created.
  // The claim still yields an instance, with -1 as its descriptor because there is no socket to
  // listen on.
  std::ofstream(dir.path / "runtime") << "a file where the folder belongs";
  auto one = first(claim_instance(runtime, data));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->listen_fd(), -1);
}

}  // namespace
