// The ways start-up fails: the exit status, the message on standard error, and nothing left on disk.
#include <gtest/gtest.h>

#include <stdexcept>

#include "e2e/app_under_xvfb.hpp"
#include "lib/run.hpp"

namespace {

TEST(StartUp, WithoutADisplayTheAppSaysSoAndExitsWithFailure) {
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
  const auto status = app.wait_exit(std::chrono::seconds(30));
  ASSERT_TRUE(status) << app.transcript();
  EXPECT_NE(*status, 0);
  EXPECT_EQ(app.stderr_text().rfind("error while running Framewick Studio: ", 0), 0u) << app.transcript();
  app.stop();
  EXPECT_TRUE(std::filesystem::is_empty(folders.data_home()));
  EXPECT_TRUE(std::filesystem::is_empty(folders.config_home()));
}

TEST(StartUpDeathTest, AFailingContextBuildExitsWith101AndItsLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(lib::run([]() -> shell::Context { throw std::runtime_error("broken"); }),
              ::testing::ExitedWithCode(101),
              "^thread 'gen-context' panicked: the generated application context panicked during creation\n$");
}

}  // namespace
