// The ways start-up fails: the exit status, the message on standard error, and nothing left on disk.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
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

// The page starts loading before the app's set-up runs; a command it sends from its very first script
// still finds the set-up done (the LAN state is there).
TEST(StartUp, ThePagesFirstCommandFindsTheSetUpDone) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  e2e::AppFolders folders;
  // (a page script of its own turns the page's console on)
  e2e::AppUnderXvfb app(folders, {.page_script = "void 0;", .start_script = e2e::kTourSeen + R"JS(;
    window.__framewickBridge.invoke("lan_stop", {}).then(
      (value) => console.log("FIRST CALL " + JSON.stringify({ ok: true, value: value ?? null })),
      (error) => console.log("FIRST CALL " + JSON.stringify({ ok: false, error: String(error) })));)JS"});
  auto first = app.wait_for_json("FIRST CALL ");
  ASSERT_TRUE(first) << app.transcript();
  EXPECT_TRUE((*first)["ok"].get<bool>()) << first->dump();
}

TEST(StartUpDeathTest, AFailingContextBuildExitsWith101AndItsLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(lib::run([]() -> shell::Context { throw std::runtime_error("broken"); }),
              ::testing::ExitedWithCode(101),
              "^thread 'gen-context' panicked: the generated application context panicked during creation\n$");
}

// Leaves the process a few MiB of address space beyond what it holds, too few for an 8 MiB stack.
void limit_address_space() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{held + (4u << 20), held + (4u << 20)};
  setrlimit(RLIMIT_AS, &limit);
}

TEST(StartUpDeathTest, AContextThreadThatCannotStartStopsWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        limit_address_space();
        lib::build_context_on_thread([] { return shell::Context{}; });
      },
      ::testing::ExitedWithCode(101), "^unable to create thread with 8MiB stack: .+\n$");
}

}  // namespace
