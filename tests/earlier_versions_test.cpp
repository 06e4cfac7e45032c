/*
 * Checks how saving a project leaves time-stamped copies of its previous contents, and how those
 * copies are named, listed, loaded and pruned. Tests move the fixture's clock by hand, save
 * through the library or write version files straight to disk, then compare the names or stamps
 * that remain. Steps within a test depend on order, because each save copies what the save before
 * it wrote.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "child_process.hpp"
#include "lib/earlier_versions.hpp"
#include "lib/project_files.hpp"
#include "storage_fixture.hpp"

namespace {

using storage_testing::StorageFixture;
namespace fs = std::filesystem;

// Clock readings and the stamps in file names are in milliseconds, so these are too.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kDay = 86'400'000;

TEST(VersionNames, CarryTheirTimeStamp) {
  // Stamps are padded with zeros to 15 digits, so names of that width sort by time. A 16-digit
  // stamp is not cut, and a negative one becomes zero.
  EXPECT_EQ(lib::version_file_name("A b", 1'700'000'000'000), "A b.001700000000000.quillary");
  EXPECT_EQ(lib::version_file_name("A", 5), "A.000000000000005.quillary");
  EXPECT_EQ(lib::version_file_name("A", 1'234'567'890'123'456), "A.1234567890123456.quillary");
  EXPECT_EQ(lib::version_file_name("A", -5), "A.000000000000000.quillary");

  // The largest unsigned 128-bit value, 2^128 - 1. The case one above it must be refused, not wrap
  // round to 0.
  const lib::VersionStamp max128 = ~lib::VersionStamp(0);
  const std::vector<std::pair<std::string, std::optional<lib::VersionStamp>>> cases = {
      {"A.001700000000000.quillary", 1'700'000'000'000},
      {"A.+12.quillary", 12},
      {"A.7.quillary", 7},
      {"A.340282366920938463463374607431768211455.quillary", max128},
      {"A.340282366920938463463374607431768211456.quillary", std::nullopt},
      {"A.++12.quillary", std::nullopt},
      {"A.-12.quillary", std::nullopt},
      {"A.+.quillary", std::nullopt},
      {"A..quillary", std::nullopt},
      {"A.12a.quillary", std::nullopt},
      {"A.draft.quillary", std::nullopt},
      {"A.12.txt", std::nullopt},
  };
  for (const auto& [name, stamp] : cases) EXPECT_EQ(lib::version_stamp(name), stamp) << name;
}

struct EarlierVersions : StorageFixture {
  lib::Outcome save(const std::string& name, const std::string& text) { return lib::save_project(env, app, name, text); }
  std::vector<std::string> listed(const std::string& name) {
    auto o = lib::list_backups(env, app, name);
    EXPECT_TRUE(o.ok) << o.error;
    return o.value.get<std::vector<std::string>>();
  }
  // Bypasses saving, so the bytes land on disk unencrypted and no spacing or pruning rule runs.
  void put_version(const std::string& file, const std::string& bytes = "{}") {
    fs::create_directories(versions());
    std::ofstream(versions() / file, std::ios::binary) << bytes;
  }
  void put_versions(const std::vector<std::int64_t>& stamps) {
    for (auto s : stamps) put_version(lib::version_file_name("P", s));
  }
  // Names without a stamp are dropped here, so tests must check such files separately. Callers
  // compare against ascending lists, so the listing order matters.
  std::vector<std::int64_t> kept_stamps() {
    std::vector<std::int64_t> out;
    for (const auto& name : lib::list_backup_names(env, versions(), "P"))
      if (auto s = lib::version_stamp(name)) out.push_back(static_cast<std::int64_t>(*s));
    return out;
  }
};

TEST_F(EarlierVersions, AreKeptAtMostEveryTenMinutes) {
  ASSERT_TRUE(save("Doc", "first").ok);
  EXPECT_TRUE(listed("Doc").empty());  // nothing to copy yet

  now += 1;
  ASSERT_TRUE(save("Doc", "second").ok);  // no version yet: one is made whatever the time
  ASSERT_EQ(listed("Doc"), std::vector<std::string>{lib::version_file_name("Doc", now)});
  EXPECT_EQ(lib::load_backup(env, app, "Doc", lib::version_file_name("Doc", now)).value, "first");
  const std::int64_t first_version = now;

  // One millisecond short of ten minutes makes no version, while exactly ten does. "second" is
  // therefore overwritten without ever being copied, and the next version holds "third".
  now = first_version + 10 * kMinute - 1;
  ASSERT_TRUE(save("Doc", "third").ok);
  EXPECT_EQ(listed("Doc").size(), 1u);
  now = first_version + 10 * kMinute;
  ASSERT_TRUE(save("Doc", "fourth").ok);
  EXPECT_EQ(listed("Doc"),
            (std::vector<std::string>{lib::version_file_name("Doc", first_version), lib::version_file_name("Doc", now)}));
  // A version is the file as it stood, byte for byte.
  const auto copy = testing_support::read_text_file(versions() / lib::version_file_name("Doc", now));
  EXPECT_EQ(lib::load_backup(env, app, "Doc", lib::version_file_name("Doc", now)).value, "third");
  // Loading gave back plain text, yet the file itself starts with the encryption header, so the
  // copy was made without decrypting.
  EXPECT_EQ(copy.substr(0, 7), "QLENC1\n");
}

TEST_F(EarlierVersions, AVersionFromTheFutureDoesNotStopNewOnes) {
  ASSERT_TRUE(save("P", "one").ok);
  // The clock was a year ahead when this version was made, and has been set right since.
  const std::int64_t future = now + 365 * kDay;
  put_version(lib::version_file_name("P", future), "from the future");
  now += kMinute;
  ASSERT_TRUE(save("P", "two").ok);
  EXPECT_EQ(kept_stamps(), (std::vector<std::int64_t>{now, future}));
  // Only five minutes after the version made by the previous save, so none is added. The next step
  // reaches ten minutes and adds one.
  now += 5 * kMinute;
  ASSERT_TRUE(save("P", "three").ok);
  EXPECT_EQ(kept_stamps().size(), 2u);  // spacing still counts from the newest present version
  now += 5 * kMinute;
  ASSERT_TRUE(save("P", "four").ok);
  EXPECT_EQ(kept_stamps().size(), 3u);

  // Forty future versions on forty days push out none of the present ones, and are themselves kept.
  for (int d = 1; d <= 40; ++d) put_version(lib::version_file_name("P", future + d * kDay));
  // Three stamps were there before the loop: two present ones and the first future one. With the
  // 40 added, all 43 must survive, though that is over both pruning limits.
  lib::prune_backups(env, versions(), "P", now);
  EXPECT_EQ(kept_stamps().size(), 43u);
}

// Both lists are added to midnight UTC of the clock's day. The kept list must be ascending, since
// it is compared in order.
struct PruneCase {
  const char* what;
  std::vector<std::int64_t> stamps;  // offsets from the fixture's clock
  std::vector<std::int64_t> kept;
};

std::vector<std::int64_t> range(std::int64_t first, int count, std::int64_t step) {
  std::vector<std::int64_t> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i * step);
  return v;
}

TEST_F(EarlierVersions, PruningKeepsTheNewestAndOnePerRecentDay) {
  const std::int64_t day0 = (now / kDay) * kDay;  // midnight UTC of the clock's day
  auto offsets = [&](std::vector<std::int64_t> v) {
    for (auto& x : v) x = day0 + x;
    return v;
  };
  // Two rules add up: the 12 newest stay, and so does the newest of each of the last 30 days that
  // have a version. With 40 in one day, minutes 28 to 39 stay. With 31 versions ten days apart,
  // only the one at -300 days goes. The clock must stand at least 39 minutes past midnight UTC, or
  // some stamps would count as future and be kept as well.
  std::vector<PruneCase> cases = {
      {"40 on one day", range(0, 40, kMinute), range(28 * kMinute, 12, kMinute)},
      {"one on each of 45 days", range(-44 * kDay, 45, kDay), range(-29 * kDay, 30, kDay)},
      {"12 or fewer stay", range(-100 * kDay, 12, 7 * kDay), range(-100 * kDay, 12, 7 * kDay)},
      {"days without a version use up none of the 30",
       range(-300 * kDay, 31, 10 * kDay), range(-290 * kDay, 30, 10 * kDay)},
  };
  {
    // 20 today and 3 on each of the 40 days before: the 12 newest of today, then the newest of
    // each of the 29 days before.
    std::vector<std::int64_t> stamps = range(0, 20, kMinute), kept = range(8 * kMinute, 12, kMinute);
    // Today is one of the 30 days, so only days 1 to 29 keep a version, the one at minute 2. That
    // leaves 12 + 29 = 41.
    for (int d = 1; d <= 40; ++d) {
      for (int i = 0; i < 3; ++i) stamps.push_back(-d * kDay + i * kMinute);
      if (d <= 29) kept.push_back(-d * kDay + 2 * kMinute);
    }
    // Older days were appended after today's stamps, but the comparison needs ascending order.
    std::sort(kept.begin(), kept.end());
    cases.push_back({"many a day", stamps, kept});
  }
  for (const auto& c : cases) {
    // Files left from the previous case would count towards this one's limits.
    fs::remove_all(versions());
    put_versions(offsets(c.stamps));
    put_version("P.draft.quillary");  // no time stamp: never pruned
    lib::prune_backups(env, versions(), "P", now);
    EXPECT_EQ(kept_stamps(), offsets(c.kept)) << c.what;
    EXPECT_TRUE(fs::exists(versions() / "P.draft.quillary")) << c.what;
  }
}

TEST_F(EarlierVersions, AVersionWithoutATimeStampIsListedButNotCountedForSpacing) {
  ASSERT_TRUE(save("P", "one").ok);
  put_version("P.draft.quillary", "plain draft");
  // One minute would be too soon after a stamped version, but the draft has no stamp, so this save
  // makes a version as if none existed.
  now += kMinute;
  ASSERT_TRUE(save("P", "two").ok);
  EXPECT_EQ(listed("P"), (std::vector<std::string>{lib::version_file_name("P", now), "P.draft.quillary"}));
  EXPECT_EQ(lib::load_backup(env, app, "P", "P.draft.quillary").value, "plain draft");
}

TEST_F(EarlierVersions, AFailedCopyDoesNotFailTheSave) {
  ASSERT_TRUE(save("P", "one").ok);
  now += kMinute;
  // Creating the copy now fails, yet the project must still be written and no hidden partial file
  // may stay behind.
  files.fail_create_in = versions();
  ASSERT_TRUE(save("P", "two").ok);
  EXPECT_TRUE(listed("P").empty());
  EXPECT_EQ(lib::load_project(env, app, "P").value, "two");
  EXPECT_EQ(storage_testing::hidden_files(versions()), std::vector<std::string>{});
}

TEST_F(EarlierVersions, AVersionThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_TRUE(save("P", "one").ok);
  const auto name = lib::version_file_name("P", now - kDay);
  const auto pipe = versions() / name;
  // mkfifo makes no parent folders, so the versions folder must already exist. Opening a pipe for
  // reading normally blocks until a writer appears, hence the time limit on the load below.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  EXPECT_EQ(listed("P"), std::vector<std::string>{name});
  EXPECT_EQ(storage_testing::within_time(pipe, [&] { return lib::load_backup(env, app, "P", name); }).error,
            "Could not read that version");
}

TEST_F(EarlierVersions, LoadingFindsOnlyTheProjectsOwnListedVersions) {
  ASSERT_TRUE(save("A", "a one").ok);
  // This name begins with the other project's name, so matching by bare prefix would mix up their
  // versions.
  ASSERT_TRUE(save("AB", "ab one").ok);
  now += kMinute;
  ASSERT_TRUE(save("A", "a two").ok);
  ASSERT_TRUE(save("AB", "ab two").ok);
  const auto a_version = lib::version_file_name("A", now);
  const auto ab_version = lib::version_file_name("AB", now);
  EXPECT_EQ(listed("A"), std::vector<std::string>{a_version});
  EXPECT_EQ(lib::load_backup(env, app, "A", a_version).value, "a one");

  put_version("A.5.quillary", std::string(1, '\xFF'));
  // Grows the file to 64 MiB plus 65 bytes. Its first byte is not valid UTF-8, so getting the size
  // error shows that size is checked before content.
  fs::resize_file(versions() / "A.5.quillary", 67'108'929);
  put_version("A.6.quillary", "\xFF not text");
  fs::create_directory(versions() / "A.7.quillary");
  put_version("A.8.quillary", "QLENC1\n" + std::string(40, 'x'));
  // The link's target never exists. The name is still listed, so the answer is a read error and
  // not that the version is gone.
  fs::create_symlink(versions() / "gone", versions() / "A.9.quillary");
  // Names with a folder part get the same answer as unknown ones, even when they end in a real
  // version's name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {ab_version, "That earlier version no longer exists"},
      {"A.1.quillary", "That earlier version no longer exists"},
      {"../A.quillary", "That earlier version no longer exists"},
      {"backups/" + a_version, "That earlier version no longer exists"},
      {"A.5.quillary", "That version is too large"},
      {"A.6.quillary", "Could not read that version"},
      {"A.7.quillary", "Could not read that version"},
      {"A.8.quillary", "This project was encrypted on another computer or under another user"},
      {"A.9.quillary", "Could not read that version"},
  };
  for (const auto& [file, error] : cases) EXPECT_EQ(lib::load_backup(env, app, "A", file).error, error) << file;

  EXPECT_EQ(lib::list_backups(env, app, "A.B").error, "Project names may use letters, numbers, spaces, - and _");
  // The version exists, so the error shows that the project name is checked first.
  EXPECT_EQ(lib::load_backup(env, app, "", a_version).error, "Project names may use letters, numbers, spaces, - and _");
  fs::remove_all(versions());
  fs::create_directories(projects());
  // A regular file now holds the folder's place, so the folder can be neither created nor read.
  std::ofstream(versions()) << "not a folder";
  EXPECT_EQ(lib::list_backups(env, app, "A").error, "Could not create the projects folder");
}

}  // namespace
