/*
 * Exercises saving, loading, listing and cleaning up encrypted project files against a real
 * folder, with a keychain and file layer that can be made to fail. Most tests go through the
 * fixture's save and load helpers, which pass the shared env and app, and then look at the bytes,
 * folders and keys left behind. A test that swaps env.keychain, moves now or sets a flag in files
 * changes what later calls in that same test see, so the order of its steps matters. Exact error
 * sentences are compared, which also pins down which check runs first when several would fail.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "child_process.hpp"
#include "lib/atomic_write.hpp"
#include "lib/base64.hpp"
#include "lib/earlier_versions.hpp"
#include "lib/project_files.hpp"
#include "lib/secrets.hpp"
#include "storage_fixture.hpp"

namespace {

using storage_testing::FakeKeychain;
using storage_testing::hidden_files;
using storage_testing::StorageFixture;
using storage_testing::within_time;
namespace fs = std::filesystem;

// Loading gives this sentence when decryption does not authenticate. A wrong key and a changed
// byte look the same to AES-GCM, so both end here. The second sentence, kDamaged, covers files too
// short to hold a nonce and files that decrypt to something other than UTF-8.
const std::string kAnotherComputer = "This project was encrypted on another computer or under another user";
const std::string kDamaged = "The project file is damaged";

std::string read_file(const fs::path& p) { return testing_support::read_text_file(p); }
// Makes the parent folders first, because some tests plant files before any save has made them.
// The stream is a temporary, so it is flushed and closed when the statement ends, and a following
// set_modified or resize_file acts on a finished file. Existing content is replaced.
void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(ProjectNames, FollowTheRule) {
  const std::string tokyo = "\xE6\x9D\xB1";  // one character of three bytes
  // Length is counted in bytes, not characters: 33 of the three-byte character make 99 bytes and
  // pass, 34 make 102 and fail. Literals such as "\x85" "B" are split because B is a hex digit and
  // would otherwise be read as part of the escape.
  const std::vector<std::pair<std::string, bool>> cases = {
      {std::string(100, 'a'), true},  {std::string(101, 'a'), false}, {"My Script - draft_2", true},
      {"A", true},                    {"", false},                    {" A", false},
      {"A ", false},                  {"A.B", false},                 {"A/B", false},
      {"..", false},                  {"A\tB", false},
      {"A\nB", false},                {"A(1)", false},
      // Letters, digits and marks of every script, up to 100 bytes.
      {"Caf\xC3\xA9", true},
      {"\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE6\x9C\x9D", true},  // 東京の朝
      {"\xD0\x97\xD0\xB8\xD0\xBC\xD0\xBD\xD0\xB8\xD0\xB9 \xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8C", true},  // Зимний день
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true},  // שלום
      {"Cafe\xCC\x81", true},  // a combining accent
      {"\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85", true},  // Persian with a non-joiner
      {"\xD9\xA1\xD9\xA2", true},  // Arabic-Indic digits
      {[&] { std::string n; for (int i = 0; i < 33; ++i) n += tokyo; return n; }(), true},
      {[&] { std::string n; for (int i = 0; i < 34; ++i) n += tokyo; return n; }(), false},
      // Nothing a name would show as nothing, or use to look like another.
      {"A\xC2\x85" "B", false},      // a C1 control
      {"A\xC2\xA0" "B", false},      // no-break space
      {"A\xE3\x80\x80" "B", false},  // ideographic space
      {"A\xE2\x80\xAE" "B", false},  // right-to-left override
      {"A\xE2\x81\xA6" "B", false},  // left-to-right isolate
      {"\xEF\xBB\xBF" "A", false},   // byte-order mark
      {"A\xEF\xBF\xBF", false},      // a noncharacter
      {"Caf\xE9", false},            // not UTF-8
      {"A\xED\xA0\x80", false},      // a surrogate
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(lib::is_valid_project_name(name), ok) << name;
}

// The save and load helpers follow env, so they use whichever keychain env.keychain points to. The
// two key helpers go to real_keychain directly and would not see a key held by a FakeKeychain that
// a test has put in its place.
struct ProjectFiles : StorageFixture {
  lib::Outcome save(const std::string& name, const std::string& text) { return lib::save_project(env, app, name, text); }
  lib::Outcome load(const std::string& name) { return lib::load_project(env, app, name); }
  std::string stored_key() { return real_keychain.item("quillary.files")->read().value; }
  // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails; the
  // calling test is marked as failed but carries on.
  void set_key(const std::string& value) { ASSERT_TRUE(real_keychain.item("quillary.files")->write(value)); }
};

TEST_F(ProjectFiles, SaveEncryptsWithAFreshNonceAndLoadGivesTheTextBack) {
  const std::string text = R"({"app":"quillary","version":1,"title":"Caf\u00e9 ✓"})";
  ASSERT_TRUE(save("My Script", text).ok);
  const auto file = read_file(projects() / "My Script.quillary");
  // The 35 extra bytes are 7 of magic, 12 of nonce and 16 of authentication tag. The ciphertext
  // itself is as long as the text, as GCM adds no padding.
  ASSERT_EQ(file.size(), text.size() + 35);
  EXPECT_EQ(file.substr(0, 7), std::string("QLENC1\n"));
  EXPECT_EQ(file.find(text), std::string::npos);
  // The key was made on first use: 32 random bytes as padded base64.
  const auto key = stored_key();
  // 32 bytes are ten groups of three and two left over, so base64 gives 40 characters plus a last
  // group of four ending in one "=", 44 in all.
  ASSERT_EQ(key.size(), 44u);
  EXPECT_EQ(lib::base64_decode(key)->size(), 32u);

  // The same text under the same key is the case where a repeated nonce would do harm, since GCM
  // loses its protection when a nonce is used twice with one key. Bytes 7 to 18 hold the nonce and
  // must differ between the two saves, while the stored key must stay the same.
  ASSERT_TRUE(save("My Script", text).ok);
  const auto again = read_file(projects() / "My Script.quillary");
  EXPECT_NE(file.substr(7, 12), again.substr(7, 12));
  EXPECT_EQ(stored_key(), key);
  auto loaded = load("My Script");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.value, text);
}

TEST_F(ProjectFiles, TheSizeLimitsHoldAtTheByte) {
  const std::string largest(lib::kMaxProjectText, 'x');
  ASSERT_TRUE(save("Big", largest).ok);
  EXPECT_EQ(load("Big").value, largest);

  // One byte more is refused before any folder, file or keychain is touched.
  fs::remove_all(home.path / "data");
  // The empty fake shows whether a refused save minted a key: anything written would appear in
  // fake.values. The second refused save has a bad name as well, and still gets the size sentence,
  // so the size is checked before the name.
  FakeKeychain fake;
  env.keychain = &fake;
  EXPECT_EQ(save("Big", largest + "x").error, "Project is too large to save");
  EXPECT_EQ(save("bad/name", largest + "x").error, "Project is too large to save");
  EXPECT_FALSE(fs::exists(home.path / "data"));
  EXPECT_TRUE(fake.values.empty());
}

TEST_F(ProjectFiles, TheProjectsFolderIsMadeBeforeTheNameIsChecked) {
  // A plain file at the folder's path makes creating the folder fail. The bad names used with it
  // would be refused too, so getting the folder sentence proves the folder step comes first. Once
  // the file is gone, the same calls reach the name check and leave the folders made, although
  // nothing was saved.
  write_file(projects(), "a file where the folder belongs");
  EXPECT_EQ(save("bad/name", "{}").error, "Could not create the projects folder");
  EXPECT_EQ(load("bad/name").error, "Could not create the projects folder");
  EXPECT_EQ(lib::list_projects(env, app).error, "Could not create the projects folder");
  fs::remove(projects());
  EXPECT_EQ(save("bad/name", "{}").error, "Project names may use letters, numbers, spaces, - and _");
  EXPECT_EQ(load("A.B").error, "Project names may use letters, numbers, spaces, - and _");
  EXPECT_TRUE(fs::is_directory(versions()));
}

TEST_F(ProjectFiles, LoadAnswersEachFileWithItsSentence) {
  ASSERT_TRUE(save("Real", "{}").ok);  // makes the key
  const auto real = read_file(projects() / "Real.quillary");
  std::string flipped_tag = real;
  // The tag is the last 16 bytes of the file, so changing one bit of the final byte spoils the tag
  // and leaves the ciphertext intact.
  flipped_tag.back() ^= 1;
  // Encrypted bytes that are not UTF-8.
  std::string not_utf8 = real.substr(0, 19);
  {
    std::string tmp;
    // Collects the sealed file in memory, so the test can encrypt bytes that are not text without
    // going through save_project. The appended pieces together form a whole file, magic and nonce
    // included, which is later written out as it is. The comma in append runs the copy and then
    // reports success.
    struct Sink : lib::WritableFile {
      std::string& out;
      explicit Sink(std::string& o) : out(o) {}
      bool append(std::string_view b) override { return out.append(b), true; }
      bool sync() override { return true; }
      bool close() override { return true; }
    } sink(tmp);
    // The key must exist already and be the one load will use; otherwise this case would fail at
    // authentication and not reach the UTF-8 check it is meant for. The save of "Real" above made
    // it.
    lib::FileKey key = *lib::file_key(env);
    lib::Nonce nonce{};
    ASSERT_EQ(lib::seal_project(key, nonce, "\xFF\xFE", sink), lib::SealStatus::ok);
    not_utf8 = tmp;
  }
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;  // empty: loads as the bytes themselves
  };
  // The names give the file sizes at the edges of the format. With the magic, 10 and 18 bytes stop
  // short of a full nonce and count as damaged. At 19 bytes the nonce is complete (7 + 12), so the
  // file goes on to decryption and fails there, as does 30, which is still below the 35 bytes of
  // the smallest sealed file. Files without the magic are taken as plain text and need only be
  // UTF-8.
  const std::vector<Case> cases = {
      {"Plain", R"({"app":"quillary"})", ""},
      {"Plain latin", "Caf\xE9", "Could not read the project"},
      {"Empty", "", ""},
      {"Ten", std::string("QLENC1\n") + "abc", kDamaged},
      {"Eighteen", std::string("QLENC1\n") + std::string(11, 'n'), kDamaged},
      {"Nineteen", std::string("QLENC1\n") + std::string(12, 'n'), kAnotherComputer},
      {"Thirty", std::string("QLENC1\n") + std::string(23, 'n'), kAnotherComputer},
      {"Bad tag", flipped_tag, kAnotherComputer},
      {"Not text", not_utf8, kDamaged},
  };
  for (const auto& c : cases) {
    write_file(projects() / (c.name + ".quillary"), c.bytes);
    auto loaded = load(c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(loaded.ok) << c.name << ": " << loaded.error;
      EXPECT_EQ(loaded.value, c.bytes) << c.name;
    } else {
      EXPECT_EQ(loaded.error, c.error) << c.name;
    }
  }
  EXPECT_EQ(load("Missing").error, "Project not found");
  fs::create_directory(projects() / "Folder.quillary");
  EXPECT_EQ(load("Folder").error, "Could not read the project");
}

TEST_F(ProjectFiles, AFileLargerThanTheLimitIsNotRead) {
  // The two sizes sit on either side of the limit. A file of exactly kMaxProjectFile bytes is read
  // and then refused for its contents, while one byte more is refused for its size, so the
  // differing sentences show which check answered.
  for (auto [size, error] : {std::pair<std::uint64_t, std::string>{lib::kMaxProjectFile, "Could not read the project"},
                             {lib::kMaxProjectFile + 1, "Project file is too large"}}) {
    const auto path = projects() / "Huge.quillary";
    // The first byte can't start a UTF-8 sequence, so the file that is allowed by size still fails
    // as text. resize_file then extends it with zero bytes, which spares the test from building
    // that much data itself.
    write_file(path, std::string(1, '\xFF'));
    fs::resize_file(path, size);
    EXPECT_EQ(load("Huge").error, error) << size;
  }
}

TEST_F(ProjectFiles, NoByteOfAnEncryptedFileCanBeChangedUnnoticed) {
  const std::string text = R"({"app":"quillary","document":{"blocks":[]}})";
  ASSERT_TRUE(save("Flip", text).ok);
  const auto file = read_file(projects() / "Flip.quillary");
  // Changes the lowest and the highest bit of each byte in turn, always starting from the
  // untouched file. The text has 43 bytes, so the file has 78 and is loaded 156 times. From byte 7
  // on, a change falls in the nonce, the ciphertext or the tag, and each of these makes
  // authentication fail.
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      std::string changed = file;
      changed[at] = static_cast<char>(changed[at] ^ bit);
      write_file(projects() / "Flip.quillary", changed);
      auto loaded = load("Flip");
      ASSERT_FALSE(loaded.ok) << "byte " << at;
      // In the magic the file no longer reads as encrypted, and its random bytes are no text.
      EXPECT_EQ(loaded.error, at < 7 ? "Could not read the project" : kAnotherComputer) << "byte " << at;
    }
  }
}

TEST_F(ProjectFiles, TheFileKeyIsTrimmedAndADamagedOneIsNeverReplaced) {
  const std::string key32 = lib::base64_encode(std::string(32, '\x07'));
  // Surrounding whitespace is trimmed for use, but the stored item is left exactly as found, as
  // the comparison after the save and load shows.
  set_key(" " + key32 + "\n");
  ASSERT_TRUE(save("Keyed", "{}").ok);
  EXPECT_EQ(load("Keyed").value, "{}");
  EXPECT_EQ(stored_key(), " " + key32 + "\n");

  // Keys of 31, 32 and 33 bytes all encode to 44 characters, so the length of the text can't tell
  // them apart and the decoded length has to be checked. The last entry puts a line feed before
  // the closing "=", where trimming the ends does not remove it. None of these may be replaced by
  // a new key, because files sealed under the old one could then no longer be opened.
  for (const std::string& damaged : {lib::base64_encode(std::string(31, 'k')), lib::base64_encode(std::string(33, 'k')),
                                    std::string(""), std::string("not base64!"), key32.substr(0, 43) + "\n="}) {
    set_key(damaged);
    EXPECT_EQ(save("Keyed", "{\"new\":1}").error, "The file key in the Keychain is damaged") << damaged;
    EXPECT_EQ(load("Keyed").error, "The file key in the Keychain is damaged") << damaged;
    EXPECT_EQ(stored_key(), damaged);
  }
  // A plain file needs no key.
  write_file(projects() / "Plain.quillary", "{}");
  EXPECT_EQ(load("Plain").value, "{}");
  // The failed saves left the file as it was.
  set_key(key32);
  EXPECT_EQ(load("Keyed").value, "{}");
}

TEST_F(ProjectFiles, KeychainFailuresNeverMintASecondKey) {
  FakeKeychain fake;
  env.keychain = &fake;
  // A failed read is not the same as a missing item. If it were treated as missing, a save would
  // mint a new key over one that may still be there, and earlier files could not be opened again.
  fake.read_status = lib::KeychainStatus::failed;
  EXPECT_EQ(save("A", "{}").error, "Could not reach the Keychain");
  fake.read_status = lib::KeychainStatus::ok;
  // Now the read succeeds and finds nothing, so the save tries to store a new key. When that write
  // fails the save must stop, since a file sealed under a key that was not kept could not be
  // opened later.
  fake.write_fails = true;
  EXPECT_EQ(save("A", "{}").error, "Could not save the file key in the Keychain");
  EXPECT_EQ(fake.writes, 0);
  fake.unavailable = true;
  EXPECT_EQ(save("A", "{}").error, "Keychain unavailable");
  EXPECT_FALSE(fs::exists(projects() / "A.quillary"));
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});

  // An encrypted file asks for the key first, even when it is too short to open.
  write_file(projects() / "Short.quillary", "QLENC1\nab");
  EXPECT_EQ(load("Short").error, "Keychain unavailable");
  fake.unavailable = false;
  fake.read_status = lib::KeychainStatus::failed;
  EXPECT_EQ(load("Short").error, "Could not reach the Keychain");
}

TEST_F(ProjectFiles, AKeyStoredMeanwhileByTheFrontEndIsTheOneUsed) {
  FakeKeychain fake;
  env.keychain = &fake;
  const std::string theirs = lib::base64_encode(std::string(32, '\x2A'));
  // The hook runs right after the new key is written and puts another key in its place, as a
  // second program doing the same at that moment would. The save must therefore read the item back
  // and seal with what it finds; had it used the key it had just made, the load below would fail.
  fake.after_write = [&] { fake.values["quillary.files"] = theirs; };
  ASSERT_TRUE(save("Race", "{}").ok);
  fake.after_write = nullptr;
  EXPECT_EQ(fake.values["quillary.files"], theirs);
  EXPECT_EQ(load("Race").value, "{}");
}

TEST_F(ProjectFiles, AFailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
  ASSERT_TRUE(save("Doc", "old").ok);
  // Walks through the steps of a write in order: opening the temporary file, appending, syncing
  // and renaming. The flag is cleared before the checks, so load and list run on a working file
  // layer. Until the rename succeeds the old file is untouched, and the temporary one has to be
  // removed on each way out.
  for (bool* step : {&files.fail_open_for_write, &files.fail_append, &files.fail_sync, &files.fail_rename}) {
    *step = true;
    EXPECT_EQ(save("Doc", "new").error, "Could not write the project");
    *step = false;
    EXPECT_EQ(load("Doc").value, "old");
    EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});
    EXPECT_EQ(lib::list_projects(env, app).value, nlohmann::json::array({"Doc"}));
  }
  ASSERT_TRUE(save("Doc", "newer").ok);
  EXPECT_EQ(load("Doc").value, "newer");
  // A leftover of the old fixed name (a save killed midway) is neither listed nor in the way.
  fs::create_directory(projects() / ".Doc.tmp");
  ASSERT_TRUE(save("Doc", "newest").ok);
  EXPECT_EQ(load("Doc").value, "newest");
}

// What saves that were killed left behind: `.<name>.<16 hex digits>.tmp` in the projects folder (and
// `.<name>.tmp` from earlier versions of the app), `.<version>.<16 hex digits>.tmp` among the versions.
struct Leftovers {
  fs::path dir;
  std::vector<std::string> names;
};

TEST_F(ProjectFiles, ASaveRemovesItsOwnLeftoversOnceTheyAreAMinuteOld) {
  ASSERT_TRUE(save("Mine", "old").ok);
  // A leftover exactly kLeftoverAgeMs old already goes, while one a second younger stays. The ages
  // are measured from the fixture's now, so the test sets the modified times itself and does not
  // wait.
  const std::int64_t old = now - lib::kLeftoverAgeMs, young = now - lib::kLeftoverAgeMs + 1'000;
  const std::vector<std::pair<fs::path, std::int64_t>> gone = {
      {projects() / ".Mine.0123456789abcdef.tmp", old},
      {projects() / ".Mine.tmp", old},
      {versions() / ".Mine.001699999000000.quillary.0123456789abcdef.tmp", old},
  };
  // ".Mine 2" guards against matching by prefix alone, since that name also begins with ".Mine".
  // ".Mine.notes" is old enough but lacks the .tmp ending.
  const std::vector<std::pair<fs::path, std::int64_t>> kept = {
      {projects() / ".Mine.fedcba9876543210.tmp", young},  // perhaps a write still going on
      {projects() / ".Other.0123456789abcdef.tmp", old},   // another project's, for its own save
      {projects() / ".Mine 2.0123456789abcdef.tmp", old},
      {projects() / ".Mine.notes", old},
      {versions() / ".Other.001699999000000.quillary.0123456789abcdef.tmp", old},
  };
  for (const auto& list : {gone, kept})
    for (const auto& [path, ms] : list) {
      write_file(path, std::string(1000, 'x'));
      storage_testing::set_modified(path, ms);
    }
  ASSERT_TRUE(save("Mine", "new").ok);
  for (const auto& [path, ms] : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& [path, ms] : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(load("Mine").value, "new");
}

TEST_F(ProjectFiles, TheStartRemovesEveryProjectsLeftoversOnceTheyAreAMinuteOld) {
  // Before any project exists, nothing is made.
  lib::remove_leftover_saves(env, app.paths);
  EXPECT_FALSE(fs::exists(projects()));
  ASSERT_TRUE(save("Mine", "{}").ok);
  const std::int64_t old = now - lib::kLeftoverAgeMs;
  // Matching goes by the shape of the name and not by the projects that exist: "Other" was never
  // saved, and its leftovers go all the same.
  const std::vector<fs::path> gone = {projects() / ".Mine.0123456789abcdef.tmp", projects() / ".Other.tmp",
                                      projects() / ".\xE6\x9D\xB1.0123456789abcdef.tmp",
                                      versions() / ".Other.001699999000000.quillary.0123456789abcdef.tmp"};
  // These are old enough to go but don't have the right shape. "a.b" is no valid project name,
  // "x.tmp" lacks the leading dot, ".settings" lacks the ending, and "Other.notes" is not the name
  // of a version.
  const std::vector<fs::path> kept = {projects() / ".a.b.0123456789abcdef.tmp", projects() / "x.tmp",
                                      projects() / ".settings", versions() / ".Other.notes.0123456789abcdef.tmp"};
  for (const auto& list : {gone, kept})
    for (const auto& path : list) {
      write_file(path, "x");
      storage_testing::set_modified(path, old);
    }
  const auto young = projects() / ".Young.0123456789abcdef.tmp";
  write_file(young, "x");
  storage_testing::set_modified(young, now - 1'000);
  lib::remove_leftover_saves(env, app.paths);
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(young));
  EXPECT_EQ(load("Mine").value, "{}");
}

// A disk nearly full: the version copy made before a save takes the room the save needed.
TEST_F(ProjectFiles, ASaveWithNoRoomLeftByItsVersionCopyTriesOnceMoreWithoutIt) {
  const std::string before(200'000, 'a'), after(200'000, 'b');
  ASSERT_TRUE(save("Full", before).ok);
  now += lib::kVersionSpacingMs;  // a version is due
  // The text of 200,000 bytes makes a file of 200,035, and 201,035 bytes are free. The version
  // copy takes 200,035 and leaves 1,000, too little for the save. Dropping the copy gives the room
  // back, and the second attempt fits. The new text is put before the earlier version, so the list
  // of versions stays empty.
  files.free_bytes = after.size() + 35 + 1'000;  // room for the save, not for the copy as well
  ASSERT_TRUE(save("Full", after).ok);
  EXPECT_EQ(load("Full").value, after);
  EXPECT_EQ(lib::list_backups(env, app, "Full").value, nlohmann::json::array());
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});
  EXPECT_EQ(hidden_files(versions()), std::vector<std::string>{});

  // No room even without the copy: the save fails and the file holds what it held.
  now += lib::kVersionSpacingMs;
  files.free_bytes = 1'000;
  EXPECT_EQ(save("Full", before).error, "Could not write the project");
  EXPECT_EQ(load("Full").value, after);
  EXPECT_EQ(lib::list_backups(env, app, "Full").value, nlohmann::json::array());
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});

  // With room for both, the version stays.
  files.free_bytes.reset();
  // The clock is not moved again before this save. Neither of the earlier attempts kept a version,
  // so one is still due.
  ASSERT_TRUE(save("Full", before).ok);
  EXPECT_EQ(lib::list_backups(env, app, "Full").value.size(), 1u);
}

TEST_F(ProjectFiles, ASaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
  const auto elsewhere = home.path / "elsewhere";
  fs::create_directories(elsewhere / "deeper");
  ASSERT_TRUE(save("Moved", "old").ok);
  // The file was sealed under the name "Moved" and opens below as "Linked", so the project's name
  // takes no part in the encryption and a file can be renamed or moved freely.
  fs::rename(projects() / "Moved.quillary", elsewhere / "deeper" / "Real.quillary");
  // A link to a link to the file, the first one relative.
  fs::create_symlink(elsewhere / "deeper" / "Real.quillary", elsewhere / "Link.quillary");
  fs::create_symlink(fs::relative(elsewhere / "Link.quillary", projects()), projects() / "Linked.quillary");
  ASSERT_EQ(load("Linked").value, "old");
  now += lib::kVersionSpacingMs;
  // Renaming a temporary file onto the link itself would replace the link and leave the real file
  // with the old text. The save has to follow both links to the end and replace the file there.
  ASSERT_TRUE(save("Linked", "new").ok);
  EXPECT_TRUE(fs::is_symlink(projects() / "Linked.quillary"));
  EXPECT_TRUE(fs::is_symlink(elsewhere / "Link.quillary"));
  EXPECT_EQ(load("Linked").value, "new");
  // The earlier version is the file as it was, kept with the other versions.
  const auto listed = lib::list_backups(env, app, "Linked").value;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(lib::load_backup(env, app, "Linked", listed[0].get<std::string>()).value, "old");
  EXPECT_EQ(hidden_files(elsewhere / "deeper"), std::vector<std::string>{});
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});
}

// A save through a link writes its temporary file beside the file the link names; one a killed save
// left there goes at the next save once it is a minute old, as in the projects folder.
TEST_F(ProjectFiles, ASaveThroughALinkRemovesWhatAKilledSaveLeftBesideTheFileItNames) {
  const auto elsewhere = home.path / "elsewhere";
  fs::create_directories(elsewhere);
  write_file(elsewhere / "Real.quillary", "old");
  // Makes the projects folder without saving anything, so that the link can be placed in it before
  // the first save.
  ASSERT_TRUE(lib::projects_dir(env, app).ok);
  fs::create_symlink(elsewhere / "Real.quillary", projects() / "Linked.quillary");
  // Beside a link's target, the temporary name is built from the whole file name,
  // ".Real.quillary." and so on, whereas in the projects folder it holds the project name without
  // the ending.
  const auto old = elsewhere / ".Real.quillary.0123456789abcdef.tmp";
  const auto young = elsewhere / ".Real.quillary.fedcba9876543210.tmp";  // perhaps a save still going on
  const auto other = elsewhere / ".Other.quillary.0123456789abcdef.tmp";  // not this file's
  for (const auto& path : {old, young, other}) write_file(path, std::string(1000, 'x'));
  storage_testing::set_modified(old, now - lib::kLeftoverAgeMs);
  storage_testing::set_modified(young, now - 1'000);
  storage_testing::set_modified(other, now - lib::kLeftoverAgeMs);
  ASSERT_TRUE(save("Linked", "new").ok);
  EXPECT_EQ(load("Linked").value, "new");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(ProjectFiles, ALinkThatNamesNothingIsNotFoundAndASaveThroughItMakesNothing) {
  const auto elsewhere = home.path / "elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_TRUE(lib::projects_dir(env, app).ok);
  fs::create_symlink(elsewhere / "Gone.quillary", projects() / "Gone.quillary");
  EXPECT_EQ(load("Gone").error, "Project not found");
  // A save normally creates a missing project, but through a link that names nothing it is
  // refused. It neither makes the target nor puts a file where the link is, and no version is
  // kept.
  EXPECT_EQ(save("Gone", "text").error, "Project not found");
  EXPECT_TRUE(fs::is_symlink(projects() / "Gone.quillary"));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(versions()));
}

// Two processes saving one project (the app started twice) each write a temporary file of their own,
// so the project always holds one whole saved text.
TEST_F(ProjectFiles, TwoWritersAtOnceNeverMixTheirFiles) {
  FakeKeychain fake;
  // The key is stored beforehand so that neither thread has to mint one, which would have both
  // writing to the fake at once.
  fake.values["quillary.files"] = lib::base64_encode(std::string(32, '\x11'));
  env.keychain = &fake;  // read only from here on, so both threads may use it
  std::vector<std::string> texts;
  // Each text is 400,008 bytes of one repeated letter, long enough for the two writes to overlap
  // and easy to recognise whole. A mix of the two would equal neither.
  for (char c : {'a', 'b'}) texts.push_back("{\"t\":\"" + std::string(400'000, c) + "\"}");
  for (int round = 0; round < 30; ++round) {
    // The barrier lets both threads go at the same moment, and the rounds are repeated because a
    // collision depends on timing. Each thread writes its own element of outcomes, so no lock is
    // needed, and the results are read after both have been joined.
    std::barrier start(2);
    std::vector<lib::Outcome> outcomes(2);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
      writers.emplace_back([&, w] {
        start.arrive_and_wait();
        outcomes[w] = save("Race", texts[w]);
      });
    for (auto& t : writers) t.join();
    auto loaded = load("Race");
    ASSERT_TRUE(loaded.ok) << "round " << round << ": " << loaded.error;
    const auto& text = loaded.value.get_ref<const std::string&>();
    ASSERT_TRUE((outcomes[0].ok && text == texts[0]) || (outcomes[1].ok && text == texts[1]))
        << "round " << round << ": a text of " << text.size() << " bytes";
    // Neither save had a reason to fail.
    ASSERT_TRUE(outcomes[0].ok && outcomes[1].ok) << "round " << round << ": " << outcomes[0].error << outcomes[1].error;
  }
  EXPECT_EQ(hidden_files(projects()), std::vector<std::string>{});
}

TEST_F(ProjectFiles, AFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_TRUE(lib::projects_dir(env, app).ok);
  const auto pipe = projects() / "Pipe.quillary";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  // Opening a pipe for reading normally waits until something opens it for writing, which here
  // would be forever. Hence the time limit around the call.
  EXPECT_EQ(within_time(pipe, [&] { return load("Pipe"); }).error, "Could not read the project");
  // Listing goes by the name alone, so the pipe appears although it can't be loaded.
  EXPECT_EQ(lib::list_projects(env, app).value, nlohmann::json::array({"Pipe"}));
  // A device behind a link is no project either.
  fs::create_symlink("/dev/zero", projects() / "Zero.quillary");
  // Reading /dev/zero would not come to an end, so the kind of file must be checked on what the
  // link leads to, not on the link.
  EXPECT_EQ(load("Zero").error, "Could not read the project");
  // A save replaces the pipe; the earlier version it would copy first is skipped.
  ASSERT_TRUE(within_time(pipe, [&] { return save("Pipe", "{}"); }).ok);
  EXPECT_EQ(load("Pipe").value, "{}");
  EXPECT_TRUE(fs::is_empty(versions()));
}

TEST_F(ProjectFiles, ListingKeepsOnlyProjectFilesInByteOrder) {
  ASSERT_TRUE(save("b", "{}").ok);
  ASSERT_TRUE(save("B", "{}").ok);
  ASSERT_TRUE(save("A b-c_d", "{}").ok);
  // Each name misses the rule in its own way: a wrong ending, a dot inside the name, no name
  // before the ending, no dot at all, a leading space, or bytes that are not UTF-8.
  for (const char* other : {".b.tmp", "c.txt", "d.e.quillary", ".quillary", "quillary", " e.quillary",
                            "\xFF.quillary"})
    write_file(projects() / other, "x");
  fs::create_directory(projects() / "Dir.quillary");
  // Byte order puts capitals before small letters, so "Dir" comes before "b". The folder is listed
  // because its name fits, though loading it would be refused.
  EXPECT_EQ(lib::list_projects(env, app).value, nlohmann::json::array({"A b-c_d", "B", "Dir", "b"}));
}

TEST_F(ProjectFiles, AnIndependentDecryptionReadsTheSavedFile) {
  // The text holds a backslash and an n, not a real line feed, so the script's output arrives as a
  // single line and can be compared whole.
  const std::string text = "{\"app\":\"quillary\",\"t\":\"Caf\xC3\xA9 \xE2\x9C\x93 line\\nnext\"}";
  ASSERT_TRUE(save("Web Crypto", text).ok);
  // The front end's own path: WebCrypto AES-GCM with the key from the keychain.
  const std::string script = R"(
    const fs = require('fs');
    const [keyText, path] = process.argv.slice(1);
    const file = fs.readFileSync(path);
    if (file.subarray(0, 7).toString('latin1') !== 'QLENC1\n') throw new Error('magic');
    (async () => {
      const key = await crypto.subtle.importKey('raw', Buffer.from(keyText, 'base64'), 'AES-GCM', false, ['decrypt']);
      const plain = await crypto.subtle.decrypt({name: 'AES-GCM', iv: file.subarray(7, 19)}, key, file.subarray(19));
      process.stdout.write(Buffer.from(plain));
    })().catch(e => { console.error(e); process.exit(1); });
  )";
  // With -e, node puts the first extra argument at process.argv[1], which is why the script slices
  // from 1. Everything after byte 19 is handed over in one piece, as WebCrypto expects the tag at
  // the end of the ciphertext.
  auto lines = testing_support::run_child("node", {"-e", script, stored_key(),
                                                            (projects() / "Web Crypto.quillary").string()},
                                          {}, "", home.path.string());
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(lines->front(), text);
}

TEST(ProjectFilesWithoutAKeyring, SaveAnswersKeychainUnavailableAndWritesNothing) {
  testing_support::TempDir dir;
  // Runs the program as a child, because the bus address has to be set in its environment. The
  // address names a socket that does not exist, so no keyring can be reached, and the XDG folders
  // keep what it makes inside the temporary folder.
  auto lines = testing_support::run_child(
      HOST_HARNESS_PATH, {},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/framewick-bus", "XDG_DATA_HOME=" + dir.path.string() + "/data",
       "XDG_CONFIG_HOME=" + dir.path.string() + "/config"},
      R"({"cmd":"save_project","args":{"name":"A","contents":"{}"}})" "\n", dir.path.string());
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(lines->front()).value("error", ""), "Keychain unavailable");
  // The iterator throws if "data" is missing, so this loop also depends on the folders being made
  // before the keychain is asked. Folders may remain, files may not.
  for (const auto& e : fs::recursive_directory_iterator(dir.path / "data")) EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
