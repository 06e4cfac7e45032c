// Where the page's downloads land: safe names, and never over an existing file.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "shell/download_names.hpp"
#include "test_support.hpp"

namespace {

TEST(DownloadNames, SuggestedNamesBecomePlainFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"The Long Night.pdf", "The Long Night.pdf"},
      {"../../etc/passwd", "passwd"},
      {"a\\b\\c.fdx", "c.fdx"},
      {".hidden.quillary", "hidden.quillary"},
      {"tab\there\n.txt", "tabhere.txt"},
      {"trailing. . ", "trailing"},
      {"", "download"},
      {"...", "download"},
      {"dir/", "download"},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(shell::safe_download_name(suggested), name) << suggested;
}

TEST(DownloadNames, AFileAlreadyThereIsNeverReplaced) {
  testing_support::TempDir dir;
  EXPECT_EQ(shell::free_download_path(dir.path, "Script.pdf"), dir.path / "Script.pdf");
  for (const char* existing : {"Script.pdf", "Script (2).pdf"}) std::ofstream(dir.path / existing) << "x";
  EXPECT_EQ(shell::free_download_path(dir.path, "Script.pdf"), dir.path / "Script (3).pdf");
  std::ofstream(dir.path / "notes") << "x";
  EXPECT_EQ(shell::free_download_path(dir.path, "notes"), dir.path / "notes (2)");
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kEast = "\xE6\x9D\xB1";  // one character of three bytes

TEST(DownloadNames, ANameLongerThanAFileSystemTakesIsCutByItsBytesKeepingItsExtension) {
  struct Case {
    std::string suggested, name;
  };
  const Case cases[] = {
      // 120 characters of three bytes: 83 whole characters and the extension.
      {repeat(kEast, 120) + ".pdf", repeat(kEast, 83) + ".pdf"},
      {repeat(kEast, 70) + " - Production report - Day 1.pdf", repeat(kEast, 70) + " - Production report - Day 1.pdf"},
      {repeat(kEast, 80) + " - Production report - Day 1.pdf", repeat(kEast, 80) + " - Producti.pdf"},
      {std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {std::string(252, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      // Cut before a space or a dot, none is left at the end of the stem.
      {std::string(250, 'a') + " b.pdf", std::string(250, 'a') + ".pdf"},
      {std::string(300, 'a'), std::string(255, 'a')},
      // An extension too long to be one is cut with the rest.
      {"a." + std::string(300, 'x'), "a." + std::string(253, 'x')},
  };
  for (const auto& [suggested, name] : cases) {
    const auto safe = shell::safe_download_name(suggested);
    EXPECT_EQ(safe, name) << suggested.size() << " bytes";
    EXPECT_LE(safe.size(), shell::kMaxFileNameBytes);
  }
}

// The search runs on a thread of its own, so that a search that never ends fails the test.
std::optional<std::filesystem::path> within_seconds(std::function<std::filesystem::path()> search) {
  auto done = std::make_shared<std::promise<std::filesystem::path>>();
  auto result = done->get_future();
  std::thread([done, search] { done->set_value(search()); }).detach();
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

TEST(DownloadNames, TheSearchForAFreeNameEndsOnAnyError) {
  testing_support::TempDir dir;
  // A name the file system refuses as too long.
  const auto long_name = within_seconds([&] { return shell::free_download_path(dir.path, repeat(kEast, 120) + ".pdf"); });
  ASSERT_TRUE(long_name) << "the search never ended";
  EXPECT_EQ(long_name->filename().string(), repeat(kEast, 83) + ".pdf");
  // Every look-up fails: the first name is the answer.
  int looks = 0;
  const auto failing = within_seconds([&] {
    return shell::free_download_path(dir.path, "Script.pdf", [&](const std::filesystem::path&) {
      ++looks;
      return shell::EntryState::unknown;
    });
  });
  ASSERT_TRUE(failing) << "the search never ended";
  EXPECT_EQ(*failing, dir.path / "Script.pdf");
  EXPECT_EQ(looks, 1);
}

TEST(DownloadNames, ANumberedNameFitsToo) {
  testing_support::TempDir dir;
  const std::string name = repeat(kEast, 83) + ".pdf";
  std::ofstream(dir.path / name) << "x";
  const auto free = shell::free_download_path(dir.path, name);
  EXPECT_EQ(free.filename().string(), repeat(kEast, 82) + " (2).pdf");
  std::ofstream(free) << "x";
  EXPECT_EQ(shell::free_download_path(dir.path, name).filename().string(), repeat(kEast, 82) + " (3).pdf");
}

}  // namespace
