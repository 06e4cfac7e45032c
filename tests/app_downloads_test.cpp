// Downloads from the real application's page land in a folder under a free name, never over a file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/app_under_xvfb.hpp"

namespace {

constexpr const char* kTwoDownloads = R"JS((async () => {
  const save = (text) => {
    const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = "../Night Shift.fountain";
    document.body.appendChild(a);
    a.click();
    a.remove();
  };
  save("first");
  await new Promise((r) => setTimeout(r, 1500));
  save("second");
  await new Promise((r) => setTimeout(r, 1500));
  console.log("DONE " + location.href);
})();)JS";

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppDownloads, EachDownloadTakesAFreeNameInTheFolder) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const auto target = folders.root / "downloads";
  std::filesystem::create_directories(target);
  e2e::AppUnderXvfb app(folders, {.page_script = kTwoDownloads, .env = {{"FRAMEWICK_TEST_DOWNLOADS", target.string()}}});
  // The page stays where it was: a download never replaces it.
  ASSERT_EQ(app.wait_for_console("DONE ", std::chrono::seconds(300)), "app://localhost/index.html") << app.transcript();
  e2e::finished_downloads(target, 2);
  EXPECT_EQ(read_file(target / "Night Shift.fountain"), "first");
  EXPECT_EQ(read_file(target / "Night Shift (2).fountain"), "second");
}

// A suggested name of 120 characters of three bytes each (364 bytes with its extension) is more than a
// file system takes: the file lands under the name cut to 255 bytes, and the window goes on.
const std::string kLongName = e2e::kPageUntil + R"JS((async () => {
  await until(() => document.querySelector(".title-field"));
  const url = URL.createObjectURL(new Blob(["long"], { type: "application/pdf" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = "\u6771".repeat(120) + ".pdf";
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The host still answers: its window did not freeze over the name.
  const answered = await Promise.race([
    new Promise((r) => setTimeout(r, 1500)).then(() => window.__framewickBridge.invoke("list_projects")).then(() => true),
    new Promise((r) => setTimeout(() => r(false), 60000)),
  ]);
  console.log("DONE " + answered);
})();)JS";

TEST(AppDownloads, ANameTooLongForTheFileSystemIsCutKeepingItsExtension) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const auto target = folders.root / "downloads";
  std::filesystem::create_directories(target);
  e2e::AppUnderXvfb app(folders, {.page_script = kLongName, .env = {{"FRAMEWICK_TEST_DOWNLOADS", target.string()}}});
  ASSERT_EQ(app.wait_for_console("DONE ", std::chrono::seconds(300)), "true") << app.transcript();
  std::string east;
  for (int i = 0; i < 83; ++i) east += "\xE6\x9D\xB1";
  const auto expected = target / (east + ".pdf");
  e2e::finished_downloads(target, 1);
  EXPECT_EQ(read_file(expected), "long");
}

}  // namespace
