// A process saving a project in a loop is killed at random moments; the project must then load whole,
// holding one of the texts that were saved.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "child_process.hpp"
#include "lib/project_files.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(StorageCrash, AKilledSaveNeverLeavesADamagedProject) {
  testing_support::TempDir dir;
  const auto base = dir.path;
  shell::AppHandle app;
  app.paths = shell::PathResolver("com.quillary.desktop", [base](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "XDG_DATA_HOME") return (base / "data").string();
    if (std::string(name) == "XDG_CONFIG_HOME") return (base / "config").string();
    return std::nullopt;
  });

  // Texts of a few hundred KiB, so that a kill often lands inside a write.
  std::vector<std::string> texts;
  for (char c : {'a', 'b', 'c'}) texts.push_back("{\"t\":\"" + std::string(300'000, c) + "\"}");
  ASSERT_TRUE(lib::save_project(app, "Crash", texts[0]).ok);
  {
    std::ofstream input(base / "saves");
    for (int i = 0; i < 200; ++i)
      input << nlohmann::json{{"cmd", "save_project"}, {"args", {{"name", "Crash"}, {"contents", texts[1 + i % 2]}}}}
                   .dump()
            << '\n';
  }
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + (base / "data").string(),
                                        "XDG_CONFIG_HOME=" + (base / "config").string()};
  std::mt19937 random(20240501);
  // The child starts in some 50 ms and then saves every 20 ms or so.
  std::uniform_int_distribution<int> delay_us(20'000, 150'000);
  const auto deadline = std::chrono::steady_clock::now() + 240s;
  const auto projects = base / "data" / "com.quillary.desktop" / "projects";
  const auto leftovers = [&] {
    std::vector<fs::path> found;
    for (const auto& dir : {projects, projects / "backups"})
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".Crash.")) found.push_back(e.path());
    return found;
  };
  // A leftover a minute old belongs to no write that still runs: the next start or save removes it.
  const auto age = [](const fs::path& p) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  };
  int kills = 0, inside_a_write = 0, swept = 0;
  std::vector<fs::path> aged;
  for (; kills < 200; ++kills) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "after " << kills << " kills";
    const pid_t child = testing_support::spawn_child(HOST_HARNESS_PATH, {}, env, (base / "saves").string(), "/dev/null");
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Killed between making its temporary file and the rename: the file stays, and is never listed.
    const auto now_left = leftovers();
    for (const auto& p : aged) swept += !fs::exists(p);
    bool left = false;
    for (const auto& p : now_left)
      if (std::find(aged.begin(), aged.end(), p) == aged.end()) left = true, age(p);
    inside_a_write += left;
    aged = now_left;

    auto loaded = lib::load_project(app, "Crash");
    ASSERT_TRUE(loaded.ok) << "after kill " << kills << ": " << loaded.error;
    const auto& text = loaded.value.get_ref<const std::string&>();
    ASSERT_TRUE(std::find(texts.begin(), texts.end(), text) != texts.end())
        << "after kill " << kills << ": a text of " << text.size() << " bytes";
    ASSERT_EQ(lib::list_projects(app).value, nlohmann::json::array({"Crash"}));
  }
  // The next start removes what is left.
  ASSERT_TRUE(testing_support::run_child(HOST_HARNESS_PATH, {}, env, "", base.string()));
  EXPECT_EQ(leftovers(), std::vector<fs::path>{});
  RecordProperty("kills_inside_a_write", inside_a_write);
  RecordProperty("leftovers_swept_by_the_next_copy", swept);
  std::printf("%d kills, %d of them inside a write, %d leftovers removed by the next copy\n", kills, inside_a_write,
              swept);
}

}  // namespace
