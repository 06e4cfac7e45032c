#include <gtest/gtest.h>

#include <map>

#include "child_process.hpp"
#include "lan/lan_state.hpp"
#include "lib/dispatch.hpp"
#include "test_support.hpp"

using testing_support::call;
using testing_support::TempDir;

namespace {

struct Fixture : ::testing::Test {
  TempDir home;
  testing_support::HostApp host{home.path / "data", home.path / "config"};
  shell::AppHandle& app = host.app;
  shell::StateStore& state = host.state;
};

TEST_F(Fixture, AppVersionAnswersTheConfiguredVersionWithoutArguments) {
  auto a = call(app, "app_version", {{"ignored", 1}});
  EXPECT_TRUE(a.handled);
  EXPECT_TRUE(a.ok());
  EXPECT_EQ(a.value(), "0.2.1");
  EXPECT_EQ(a.answers, 1);
}

TEST_F(Fixture, NamesMatchExactlyAndCaseSensitively) {
  for (const char* name : {"App_version", "APP_VERSION", "app_version ", "appversion", "lan", "", "save_projects",
                           "secret_get2", "plugin:app|version"}) {
    auto a = call(app, name);
    EXPECT_FALSE(a.handled) << name;
    EXPECT_EQ(a.answers, 0) << name;
  }
}

TEST_F(Fixture, EveryCommandOfTheTableIsHandledAndAnsweredOnce) {
  const nlohmann::json args = {{"name", "A"},  {"contents", "{}"}, {"file", "x"},   {"files", nlohmann::json::array()},
                               {"key", "quillary.nope"}, {"value", "v"}, {"port", 0}, {"host", "8.8.8.8:1"},
                               {"conn", 1},    {"data", ""}};
  for (const char* name : {"app_version", "list_projects", "load_project", "save_project", "list_backups",
                           "load_backup", "backup_folder", "choose_backup_folder", "clear_backup_folder",
                           "write_backup", "secret_get", "secret_set", "secret_delete", "lan_stop", "lan_address",
                           "lan_join", "lan_send", "lan_trust", "lan_close"}) {
    auto a = call(app, name, args);
    EXPECT_TRUE(a.handled) << name;
    EXPECT_EQ(a.answers, 1) << name;
  }
}

struct ArgCase {
  const char* command;
  nlohmann::json args;
  const char* error;
};

TEST_F(Fixture, ArgumentsAreReadInTheTablesOrderWithTheShellsRejection) {
  const std::vector<ArgCase> cases = {
      {"save_project", {}, "invalid args `name` for command `save_project`: command save_project missing required key name"},
      {"save_project", {{"name", "A"}}, "invalid args `contents` for command `save_project`: command save_project missing required key contents"},
      {"save_project", {{"contents", "x"}}, "invalid args `name` for command `save_project`: command save_project missing required key name"},
      {"save_project", {{"name", 5}, {"contents", 1}}, "invalid args `name` for command `save_project`: invalid type: integer `5`, expected a string"},
      {"load_backup", {{"name", "A"}, {"file", nullptr}}, "invalid args `file` for command `load_backup`: invalid type: null, expected a string"},
      {"secret_set", {{"key", "k"}, {"value", true}}, "invalid args `value` for command `secret_set`: invalid type: boolean `true`, expected a string"},
      {"lan_send", {{"conn", -1}, {"data", ""}}, "invalid args `conn` for command `lan_send`: invalid value: integer `-1`, expected u64"},
      {"lan_send", {{"conn", "1"}, {"data", ""}}, "invalid args `conn` for command `lan_send`: invalid type: string \"1\", expected u64"},
      {"lan_send", {{"conn", 1.5}}, "invalid args `conn` for command `lan_send`: invalid type: floating point `1.5`, expected u64"},
      {"lan_send", {{"conn", 1}}, "invalid args `data` for command `lan_send`: command lan_send missing required key data"},
      {"lan_trust", {{"conn", nlohmann::json::array()}}, "invalid args `conn` for command `lan_trust`: invalid type: a sequence, expected u64"},
      {"lan_close", {}, "invalid args `conn` for command `lan_close`: command lan_close missing required key conn"},
      {"lan_start", {{"port", 65536}}, "invalid args `port` for command `lan_start`: invalid value: integer `65536`, expected u16"},
      {"lan_start", {{"port", -1}}, "invalid args `port` for command `lan_start`: invalid value: integer `-1`, expected u16"},
      {"lan_start", {{"port", 7420.5}}, "invalid args `port` for command `lan_start`: invalid type: floating point `7420.5`, expected u16"},
      {"lan_start", {{"port", "7420"}}, "invalid args `port` for command `lan_start`: invalid type: string \"7420\", expected u16"},
      {"lan_join", {{"host", 1}}, "invalid args `host` for command `lan_join`: invalid type: integer `1`, expected a string"},
      {"secret_get", {{"Key", "x"}}, "invalid args `key` for command `secret_get`: command secret_get missing required key key"},
      {"write_backup", {}, "invalid args `files` for command `write_backup`: command write_backup missing required key files"},
  };
  for (const auto& c : cases) {
    auto a = call(app, c.command, c.args);
    EXPECT_TRUE(a.handled) << c.command;
    EXPECT_EQ(a.answers, 1) << c.command;
    EXPECT_FALSE(a.ok()) << c.command << " " << c.args.dump();
    EXPECT_EQ(a.error(), c.error) << c.command << " " << c.args.dump();
  }
}

TEST_F(Fixture, LanCommandsWithoutTheirStateAreRefusedBeforeTheirArguments) {
  shell::StateStore empty;
  app.state = &empty;
  for (const char* name : {"lan_send", "lan_trust", "lan_close", "lan_stop", "lan_start", "lan_join"}) {
    auto a = call(app, name, {{"conn", "bad"}});
    EXPECT_FALSE(a.ok()) << name;
    EXPECT_NE(a.error().find("state not managed"), std::string::npos) << name;
    EXPECT_NE(a.error().find(name), std::string::npos) << name;
  }
  // lan_address needs no state.
  EXPECT_TRUE(call(app, "lan_address").ok());
}

// Arguments nested 100,000 deep once crashed the host while it read them.
TEST(DispatchOverLines, ArgumentsNestedTooDeepAreRefusedAndTheNextCommandIsAnswered) {
  TempDir dir;
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string input = R"({"cmd":"save_project","args":{"name":"A","contents":"x","extra":)" + deep + "}}\n" +
                            R"({"cmd":"lan_start","args":{"port":)" + deep + "}}\n" +
                            R"({"cmd":"app_version"})" "\n";
  auto lines = testing_support::run_child(
      HOST_HARNESS_PATH, {},
      {"XDG_DATA_HOME=" + (dir.path / "data").string(), "XDG_CONFIG_HOME=" + (dir.path / "config").string()}, input,
      dir.path.string());
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3u);
  std::map<int, nlohmann::json> answers;
  for (const auto& line : *lines) {
    const auto answer = nlohmann::json::parse(line);
    answers[answer["id"]] = answer;
  }
  EXPECT_EQ(answers[1]["error"], "invalid args for command save_project: the arguments nest deeper than 512 levels");
  EXPECT_EQ(answers[2]["error"], "invalid args for command lan_start: the arguments nest deeper than 512 levels");
  EXPECT_EQ(answers[3]["value"], "0.2.1");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "data" / "com.quillary.desktop" / "projects" / "A.quillary"));
}

TEST(TaskCommands, AreTheThreeOfTheTable) {
  for (const char* name : {"choose_backup_folder", "lan_start", "lan_join"}) EXPECT_TRUE(lib::is_task_command(name));
  for (const char* name : {"save_project", "lan_send", "backup_folder", "app_version"})
    EXPECT_FALSE(lib::is_task_command(name));
}

}  // namespace
