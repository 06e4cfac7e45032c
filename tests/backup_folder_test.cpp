/*
 * Checks how a backup folder is picked, remembered in a settings file and filled with files that
 * arrive as base64 text. The fixture supplies a temporary home, a runtime for the picking
 * coroutine and a dialog that answers from a list, so a test queues its answer and then blocks
 * until the pick is done. A folder has to be chosen before a write can succeed, and tests on
 * damaged settings go around the picker and change the settings file directly. Most tests call the
 * backup functions themselves; those at the end send commands through the dispatcher, where
 * arguments are checked before anything is written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <deque>
#include <fstream>

#include "backups/backup_folder.hpp"
#include "child_process.hpp"
#include "lib/atomic_write.hpp"
#include "lib/base64.hpp"
#include "shell/runtime.hpp"
#include "storage_fixture.hpp"

namespace {

using storage_testing::StorageFixture;
namespace fs = std::filesystem;
using nlohmann::json;

// The one answer for a write without a usable folder, whether none was chosen, the folder is gone
// or the setting is a pipe.
constexpr const char* kUnavailable = "The backup folder isn't available. Is the drive connected?";

// A name is a stem, one dot and one of four lower-case extensions, with no space at either end of
// the stem. The stem may take 120 bytes of UTF-8, not 120 characters: 40 characters of three bytes
// each just fit, and 41 make 123 bytes and are refused.
TEST(BackupNames, FollowTheRule) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"My Script 2024-05-01.pdf", true},
      {"My Script (copy) 2.fdx", true},
      {"a.fountain", true},
      {"a.quillary", true},
      {std::string(120, 's') + ".pdf", true},
      {std::string(121, 's') + ".pdf", false},
      {"a.PDF", false},
      {"a.txt", false},
      {"a.b.pdf", false},
      {".pdf", false},
      {"a ", false},
      {"a .pdf", false},
      {" a.pdf", false},
      {"a", false},
      {"a/b.pdf", false},
      {"../a.pdf", false},
      {"a.pdf.", false},
      // Letters of every script, as the project names that the front end names backups after.
      {"caf\xC3\xA9.pdf", true},
      {"\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE6\x9C\x9D 2026-03-05.pdf", true},  // 東京の朝
      {"\xD0\x97\xD0\xB8\xD0\xBC\xD0\xBD\xD0\xB8\xD0\xB9 \xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8C 2026-03-05.quillary", true},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2 2026-03-05.fdx", true},  // שלום 2
      {[] { std::string n; for (int i = 0; i < 40; ++i) n += "\xE6\x9D\xB1"; return n + ".pdf"; }(), true},
      {[] { std::string n; for (int i = 0; i < 41; ++i) n += "\xE6\x9D\xB1"; return n + ".pdf"; }(), false},
      {"a\xE2\x80\xAE" "fdp.pdf", false},  // right-to-left override
      {"a\xC2\xA0" "b.pdf", false},         // no-break space
      {"caf\xE9.pdf", false},                // not UTF-8
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(backups::is_valid_backup_name(name), ok) << name;
}

// Answers folder pickers from a list: a path, a cancel, or a pick that is not a local folder.
class ScriptedDialog : public shell::DialogService {
 public:
  // Used up from the front, one for each picker opened. The first field marks a cancel and the
  // second is the path, which is missing for a pick that is no local folder.
  std::deque<shell::FolderPick> answers;
  std::vector<std::string> titles;
  // With no answer queued the picker acts as if cancelled, so a test that forgot one gets a null
  // result instead of hanging.
  void pick_folder(const std::string& title, std::function<void(shell::FolderPick)> done) override {
    titles.push_back(title);
    auto pick = answers.empty() ? shell::FolderPick{true, std::nullopt} : answers.front();
    if (!answers.empty()) answers.pop_front();
    // Answered from another thread, as the main thread would.
    std::thread([done, pick] { done(pick); }).detach();
  }
};

// Extends the storage fixture with what picking needs. The app holds plain pointers to the runtime
// and the dialog, so both are members that last as long as the test.
struct BackupFolder : StorageFixture {
  shell::Runtime runtime;
  ScriptedDialog dialog;
  fs::path folder = home.path / "Backups";

  // The folder is created but not chosen: each test starts with no setting and has to pick or
  // write one itself.
  BackupFolder() {
    app.io = &runtime.io();
    app.dialog = &dialog;
    fs::create_directories(folder);
  }
  // Has to match the place where the code under test keeps its setting, since tests read this file
  // and also replace it with broken text, a directory or a pipe.
  fs::path settings_file() const { return home.path / "config" / "com.quillary.desktop" / "backup-folder.json"; }
  // Queues the pick, runs the coroutine on the runtime and blocks in get() until it ends. Call it
  // from the test's own thread: on the runtime's thread it could wait for itself. An exception
  // inside the coroutine is thrown again here.
  lib::Outcome choose(shell::FolderPick pick) {
    dialog.answers.push_back(pick);
    return boost::asio::co_spawn(runtime.io(), backups::choose_backup_folder(env, app), boost::asio::use_future).get();
  }
  // JSON null stands for "no usable folder", also when a setting exists but its folder does not.
  json folder_now() { return backups::backup_folder(env, app).value; }
  lib::Outcome write(const std::vector<backups::BackupFile>& files) { return backups::write_backup(env, app, files); }
  // Directory order is unspecified, so the names are sorted before they are compared. Hidden files
  // are listed too, so an exact match also proves that no temporary file was left behind.
  std::vector<std::string> written() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The default bytes encode to "ZGF0YQ==", the text that the damaged variants further down are made
// from.
backups::BackupFile file(const std::string& name, const std::string& bytes = "data") {
  return {name, lib::base64_encode(bytes)};
}

TEST_F(BackupFolder, ChoosingKeepsTheFolderUntilCleared) {
  EXPECT_EQ(folder_now(), nullptr);
  auto chosen = choose({false, folder.string()});
  ASSERT_TRUE(chosen.ok) << chosen.error;
  EXPECT_EQ(chosen.value, folder.string());
  EXPECT_EQ(dialog.titles, std::vector<std::string>{"Choose where Framewick Studio keeps backups"});
  EXPECT_EQ(testing_support::read_text_file(settings_file()), (json{{"folder", folder.string()}}.dump()));
  EXPECT_EQ(folder_now(), folder.string());

  // Cancelling keeps the folder; a pick that is no local folder or no folder at all is refused.
  EXPECT_EQ(choose({true, std::nullopt}).value, nullptr);
  // Not a cancel but a pick without a local path, so it is an error, while the cancel above
  // succeeds with null.
  EXPECT_EQ(choose({false, std::nullopt}).error, "That folder can't be used");
  EXPECT_EQ(choose({false, (home.path / "nowhere").string()}).error, "That folder can't be used");
  std::ofstream(home.path / "plain-file") << "x";
  EXPECT_EQ(choose({false, (home.path / "plain-file").string()}).error, "That folder can't be used");
  // The cancel and the three refused picks have left the stored folder as it was.
  EXPECT_EQ(folder_now(), folder.string());

  EXPECT_TRUE(backups::clear_backup_folder(env, app).ok);
  // Clearing keeps the file and stores null in it instead of deleting it.
  EXPECT_EQ(testing_support::read_text_file(settings_file()), R"({"folder":null})");
  EXPECT_EQ(folder_now(), nullptr);
}

// Renaming the folder stands in for unplugging a drive. The setting survives the absence, so
// backups work again without a new pick.
TEST_F(BackupFolder, ADriveThatGoesAndComesBack) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  fs::rename(folder, home.path / "Away");
  EXPECT_EQ(folder_now(), nullptr);
  EXPECT_EQ(write({file("a.pdf")}).error, kUnavailable);
  // An empty list still checks the folder, which lets a caller ask whether backups would work
  // without writing a file.
  EXPECT_EQ(write({}).error, kUnavailable);
  fs::rename(home.path / "Away", folder);
  EXPECT_EQ(folder_now(), folder.string());
  EXPECT_EQ(write({}).value, 0);
}

// The text must be one complete JSON value: an object with a string under "folder", where other
// keys are ignored, or an array holding just that string. A bare string, a second array element or
// text after the value leaves the folder unset.
TEST_F(BackupFolder, TheSettingFileIsReadStrictly) {
  const std::string f = json(folder.string()).dump();
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"folder":)" + f + "}", true},
      {"{ \"folder\" : " + f + ", \"other\": [1] }\n", true},
      {"[" + f + "]", true},
      {R"({"folder":)" + f + "} x", false},
      {R"({"folder":null})", false},
      {R"({"other":1})", false},
      {R"({"folder":5})", false},
      {"[" + f + "," + f + "]", false},
      {"[]", false},
      {f, false},
      {"", false},
      {"not json", false},
  };
  for (const auto& [text, set] : cases) {
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file(), std::ios::binary) << text;
    EXPECT_EQ(folder_now(), set ? json(folder.string()) : json(nullptr)) << text;
    EXPECT_EQ(write({}).ok, set) << text;
  }
}

TEST_F(BackupFolder, SavingTheSettingFailsWithItsSentences) {
  // A path that is not UTF-8 cannot be written as JSON.
  const fs::path odd = home.path / "odd\xFF";
  fs::create_directories(odd);
  // The folder exists, so the pick itself is accepted and it is the saving that fails.
  EXPECT_EQ(choose({false, odd.string()}).error, "Could not save the setting");
  // Puts a directory where the settings file belongs, so the parent folder is fine and only the
  // file cannot be written.
  fs::create_directories(settings_file());
  EXPECT_EQ(backups::clear_backup_folder(env, app).error, "Could not save the setting");
  fs::remove_all(home.path / "config");
  // Now the parent is the obstacle: a plain file named config keeps the settings folder from being
  // created, which has its own sentence.
  std::ofstream(home.path / "config") << "a file where the folder belongs";
  EXPECT_EQ(backups::clear_backup_folder(env, app).error, "Could not create the settings folder");
  EXPECT_EQ(choose({false, folder.string()}).error, "Could not create the settings folder");
  EXPECT_EQ(folder_now(), nullptr);
}

TEST_F(BackupFolder, WritesTheFirstEightFilesEachCheckedJustBeforeItIsWritten) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  std::vector<backups::BackupFile> ten;
  for (int i = 1; i <= 8; ++i) ten.push_back(file("Doc " + std::to_string(i) + ".pdf", "pdf " + std::to_string(i)));
  ten.push_back(file("bad name"));
  ten.push_back({"Doc 10.pdf", "!!"});
  // Entries nine and ten have a bad name and bad data, yet the call succeeds with 8: what comes
  // after the eighth file is not checked here.
  EXPECT_EQ(write(ten).value, 8);
  EXPECT_EQ(written().size(), 8u);
  EXPECT_EQ(testing_support::read_text_file(folder / "Doc 3.pdf"), "pdf 3");

  struct Case {
    backups::BackupFile third;
    std::string error;
  };
  // Valid text would be "ZGF0YQ==". The variants lack the padding, add a line break, or end in R
  // instead of Q. Q is 16 (010000) and R is 17 (010001); with two padding signs the last four bits
  // carry no data and must be zero, so R is refused although the decoded bytes would be the same.
  const std::vector<Case> cases = {
      {file("Third.PDF"), "A backup file had an unexpected name"},
      {{"Third.pdf", "ZGF0YQ"}, "A backup file was damaged"},
      {{"Third.pdf", "ZGF0YQ==\n"}, "A backup file was damaged"},
      {{"Third.pdf", "ZGF0YR=="}, "A backup file was damaged"},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(write({file("One.fdx"), file("Two.fountain"), c.third, file("Four.quillary")}).error, c.error);
    // Nothing is rolled back: the two files before the bad one stay, and the fourth is never
    // reached.
    EXPECT_EQ(written(), (std::vector<std::string>{"One.fdx", "Two.fountain"}));
  }

  // A file that cannot be made, written or flushed fails the call and leaves no temporary file.
  for (bool* step : {&files.fail_open_for_write, &files.fail_append, &files.fail_sync}) {
    *step = true;
    EXPECT_EQ(write({file("Three.pdf")}).error, "Could not write to the backup folder");
    *step = false;
    EXPECT_EQ(storage_testing::hidden_files(folder), std::vector<std::string>{});
  }
  // One.fdx is still there from the last case above, so this also shows that a backup replaces an
  // older file of the same name.
  EXPECT_EQ(write({file("Three.pdf", "new"), file("One.fdx", "again")}).value, 2);
  EXPECT_EQ(testing_support::read_text_file(folder / "One.fdx"), "again");
  EXPECT_EQ(storage_testing::hidden_files(folder), std::vector<std::string>{});
}

TEST_F(BackupFolder, AWriteRemovesWhatAKilledWriteOfTheSameFileLeftOnceItIsAMinuteOld) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  // Exactly the age limit, so the test also fixes that a leftover is removed at the limit and not
  // only past it.
  const std::int64_t old = now - lib::kLeftoverAgeMs;
  // A leftover is a dot, the full backup name, optionally 16 hex digits, and .tmp.
  const std::vector<fs::path> gone = {folder / ".Doc 2026-03-05.pdf.0123456789abcdef.tmp",
                                      folder / ".Doc 2026-03-05.pdf.tmp"};
  // Just as old, but left by other files: another extension, another date and a shorter name. Only
  // their names spare them, so a match on the beginning of the name would be too wide.
  const std::vector<fs::path> kept = {folder / ".Doc 2026-03-05.quillary.0123456789abcdef.tmp",
                                      folder / ".Doc 2026-03-04.pdf.0123456789abcdef.tmp", folder / ".Doc.pdf.tmp"};
  for (const auto& list : {gone, kept})
    for (const auto& path : list) {
      std::ofstream(path) << "x";
      // Set after the file is written and closed, because writing would move the time forward
      // again.
      storage_testing::set_modified(path, old);
    }
  // Its name matches the file being written, so only its age of one second saves it; a temporary
  // file this young may belong to a write that is still running.
  const auto young = folder / ".Doc 2026-03-05.pdf.fedcba9876543210.tmp";
  std::ofstream(young) << "x";
  storage_testing::set_modified(young, now - 1'000);
  EXPECT_EQ(write({file("Doc 2026-03-05.pdf")}).value, 1);
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(young));
}

// Opening a pipe to read normally blocks until someone opens it to write. Each call therefore runs
// under a time limit and must refuse the pipe instead of waiting on it.
TEST_F(BackupFolder, ASettingThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  // Choosing first creates the settings folder, and then a pipe takes the place of the file.
  fs::remove(settings_file());
  ASSERT_EQ(::mkfifo(settings_file().c_str(), 0666), 0);
  const auto pipe = settings_file();
  EXPECT_EQ(storage_testing::within_time(pipe, [&] { return folder_now(); }), nullptr);
  EXPECT_EQ(storage_testing::within_time(pipe, [&] { return write({file("A.pdf")}); }).error, kUnavailable);
  EXPECT_EQ(storage_testing::within_time(pipe, [&] { return backups::clear_backup_folder(env, app); }).error,
            "Could not save the setting");
  EXPECT_TRUE(written().empty());
}

// The limit counts decoded bytes: the base64 text of the largest file is about a third longer and
// still passes, while one more byte of content is refused.
TEST_F(BackupFolder, TheSizeLimitHoldsAtTheByte) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  const std::string largest(backups::kMaxBackupFileBytes, 'b');
  EXPECT_EQ(write({file("Big.pdf", largest)}).value, 1);
  EXPECT_EQ(fs::file_size(folder / "Big.pdf"), backups::kMaxBackupFileBytes);
  EXPECT_EQ(write({file("Bigger.pdf", largest + "b")}).error, "A backup file was too large");
  EXPECT_FALSE(fs::exists(folder / "Bigger.pdf"));
}

// Through the dispatcher, with the arguments as the page sent them.
testing_support::Answer call_raw(const shell::AppHandle& app, const std::string& command, const std::string& args_text) {
  testing_support::Answer answer;
  shell::Request request;
  request.command = command;
  // The raw text goes along with the parsed form because parsing keeps one value for each key, so
  // a field given twice can be seen only in the text.
  request.args_text = args_text;
  request.args = json::parse(args_text);
  // The callback writes into a local variable, so this helper suits only commands that reply
  // before the dispatcher returns. Counting the replies shows a command that answers twice or not
  // at all.
  request.reply = std::make_shared<shell::Reply>([&answer](std::string env) {
    ++answer.answers;
    answer.envelope = json::parse(env);
  });
  answer.handled = lib::dispatch_command(app, request);
  return answer;
}

TEST_F(BackupFolder, AMalformedListIsRejectedWholeBeforeAnyWrite) {
  ASSERT_TRUE(choose({false, folder.string()}).ok);
  // Put in front of the broken entry in several cases, so a command that wrote while still parsing
  // would leave Good.pdf in the folder.
  const std::string good = R"({"name":"Good.pdf","data":"ZGF0YQ=="})";
  const std::string prefix = "invalid args `files` for command `write_backup`: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"files":{}})", "invalid type: a map, expected a sequence"},
      {R"({"files":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"files":[)" + good + R"(,{"name":"A.pdf"}]})", "missing field `data`"},
      {R"({"files":[{"data":"ZGF0YQ=="}]})", "missing field `name`"},
      {R"({"files":[)" + good + R"(,{"name":"A.pdf","data":"","name":"B.pdf"}]})", "duplicate field `name`"},
      {R"({"files":[{"name":"A.pdf","data":"","data":""}]})", "duplicate field `data`"},
      {R"({"files":[["A.pdf"]]})", "invalid length 1, expected struct BackupFile with 2 elements"},
      {R"({"files":[["A.pdf","",""]]})", "invalid length 3, expected struct BackupFile with 2 elements"},
      {R"({"files":[1]})", "invalid type: integer `1`, expected struct BackupFile"},
      {R"({"files":[{"name":1,"data":""}]})", "invalid type: integer `1`, expected a string"},
      {R"({"files":[["A.pdf",null]]})", "invalid type: null, expected a string"},
      // Past the eighth entry too.
      {R"({"files":[)" + good + "," + good + "," + good + "," + good + "," + good + "," + good + "," + good + "," +
           good + "," + good + R"(,{"name":"X.pdf"}]})",
       "missing field `data`"},
  };
  for (const auto& [text, reason] : cases) {
    auto a = call_raw(app, "write_backup", text);
    EXPECT_EQ(a.answers, 1) << text;
    EXPECT_EQ(a.error(), prefix + reason) << text;
  }
  // Unlike damaged data, which stops a write halfway and leaves the earlier files, a malformed
  // list writes nothing at all.
  EXPECT_TRUE(written().empty());

  // Objects and pairs mix; other keys are ignored, and a key given twice elsewhere does not matter.
  auto a = call_raw(app, "write_backup",
                    R"({"other":{"name":1,"name":2},"files":[{"name":"A.pdf","data":"QQ==","extra":1,"extra":2},)"
                    R"(["B.fdx","Qg=="]]})");
  // Two files counted, one given as an object and one as a name and data pair.
  EXPECT_EQ(a.value(), 2) << a.envelope.dump();
  EXPECT_EQ(written(), (std::vector<std::string>{"A.pdf", "B.fdx"}));
}

// The whole round by command name, in an order that matters: no folder, choose, read back, write,
// clear, and then a write that is refused because the folder was cleared.
TEST_F(BackupFolder, TheCommandsAnswerThroughTheDispatcher) {
  EXPECT_EQ(testing_support::call(app, "backup_folder").value(), nullptr);
  dialog.answers.push_back({false, folder.string()});
  EXPECT_EQ(testing_support::call(app, "choose_backup_folder").value(), folder.string());
  EXPECT_EQ(testing_support::call(app, "backup_folder").value(), folder.string());
  EXPECT_EQ(testing_support::call(app, "write_backup", {{"files", json::array({json::array({"N.pdf", "Tg=="})})}}).value(), 1);
  EXPECT_EQ(testing_support::call(app, "clear_backup_folder").value(), nullptr);
  EXPECT_EQ(testing_support::call(app, "write_backup", {{"files", json::array()}}).error(), kUnavailable);
}

}  // namespace
