// Live sharing through the real application: the page runs a hub and joins it as a co-writer, so the
// handshake, the sealed frames and the trust switch cross the host's relay on loopback; a crew phone
// joined the same way gets the production only.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

std::string bundled_page_script(const std::filesystem::path& out) {
  const std::string command = std::string("cd '") + FRAMEWICK_SOURCE_DIR + "' && node scripts/bundle-page-script.mjs frontend/e2e/collabAppPage.ts '" +
                              out.string() + "' 2>&1";
  e2e::command_output(command);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CollabThroughTheApp, ACoWriterJoinsTheHubOverLoopbackAndBothSeeEachOther) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  e2e::AppFolders folders;
  const auto script = bundled_page_script(folders.root / "collab-page.js");
  ASSERT_FALSE(script.empty()) << "the page script did not bundle";
  e2e::AppUnderXvfb app(folders, {.page_script = script});
  auto result = app.wait_for_json("COLLAB RESULT ", 300s);
  ASSERT_TRUE(result) << app.transcript();
  ASSERT_FALSE(result->contains("error")) << result->dump();
  EXPECT_EQ((*result)["status"], "connected");
  EXPECT_EQ((*result)["coFirst"], nlohmann::json::parse(R"({"texts":["The hub's first line."],"by":"Loop Show"})"));
  EXPECT_EQ((*result)["hubGot"], nlohmann::json::parse(R"({"texts":[21,2160],"by":"Second Mac"})"));
  EXPECT_EQ((*result)["hubCursors"], nlohmann::json::parse(R"([["Second Mac","b2",4]])"));
  EXPECT_EQ((*result)["coCursors"], nlohmann::json::parse(R"([["Dana","b1",1]])"));
  EXPECT_EQ((*result)["devices"], nlohmann::json::parse(R"([["Second Mac","writer"],["Phone","crew"]])"));
  // The crew phone got the production and nothing else, and its script update was denied.
  EXPECT_EQ((*result)["phone"], nlohmann::json::parse(R"({"docs":["production"],"scriptDenied":true,"hubScriptsAfter":0})"));
}

}  // namespace
