// Where the page's downloads land: safe names, and never over an existing file.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
