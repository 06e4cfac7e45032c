// The `auto` theme in the real application follows the desktop: a dark GTK theme gives the dark
// paper, without the page doing anything.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const paper = await until(() => document.querySelector(".paper"), 30000);
  await new Promise((r) => setTimeout(r, 600));
  const s = getComputedStyle(paper);
  console.log("THEME " + JSON.stringify({
    theme: document.documentElement.getAttribute("data-theme"),
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
    paper: s.backgroundColor,
    ink: s.color,
  }));
})();)JS";

nlohmann::json theme_under(const std::optional<std::string>& gtk_theme) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) return nullptr;
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}, {"GTK_THEME", gtk_theme}}});
  auto report = app.wait_for_json("THEME ", 60s);
  EXPECT_TRUE(report) << app.transcript();
  return report.value_or(nullptr);
}

TEST(AppTheme, AutoFollowsTheDesktopsDarkTheme) {
  const auto dark = theme_under("Adwaita:dark");
  if (dark.is_null()) GTEST_SKIP() << "Xvfb could not be started";
  EXPECT_EQ(dark["theme"], "auto");
  EXPECT_EQ(dark["dark"], true);
  EXPECT_EQ(dark["paper"], "rgb(35, 33, 29)");
  EXPECT_EQ(dark["ink"], "rgb(237, 231, 218)");
  const auto light = theme_under("Adwaita");
  EXPECT_EQ(light["dark"], false);
  EXPECT_EQ(light["paper"], "rgb(255, 253, 248)");
}

}  // namespace
