/*
 * Checks which secret names are accepted and how secrets are read, stored and deleted, both on the
 * real keyring and on a fake one made to fail. The calls under test apply their own checks before
 * they reach the keychain, size first and then name when storing, and the expected sentences show
 * that order. Tests derived from the storage fixture get the real keyring through env, and those
 * that need failures point env.keychain at a FakeKeychain. The last test sends the same commands
 * to a child process that has no keyring to reach.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "child_process.hpp"
#include "lib/secrets.hpp"
#include "storage_fixture.hpp"

namespace {

using storage_testing::FakeKeychain;
using storage_testing::StorageFixture;

TEST(SecretNames, AreAcceptedByTheirRules) {
  const std::string id128(128, 'a'), id129(129, 'a');
  const std::string address200 = "https://" + std::string(192, 'x');
  const std::vector<std::pair<std::string, bool>> cases = {
      {"cowrite-pairing", true},
      {"quillary.files", true},
      {"quillary.files2", false},
      {"Cowrite-pairing", false},
      {"", false},
      {"project-secret:", false},
      {"project-secret:" + id128, true},
      {"project-secret:" + id129, false},
      {"project-secret:Doc_1-x", true},
      {"project-secret:doc.1", false},
      {"project-secret:doc 1", false},
      {"project-epoch:a", true},
      {"project-old-secrets:a", true},
      {"rekey-pending:a", true},
      {"devices:a", true},
      {"relay-token:a", true},
      {"cloud-device:a", true},
      {"share-links:a", true},
      {"project-secrets:a", false},
      {"project-secret", false},
      {"account:https://", true},
      {"account:" + address200, true},
      {"account:" + address200 + "x", false},
      {"account:https://cloud.example.com/x_y-z:443", true},
      {"account:http://127.0.0.1:3210", true},
      {"account:http://localhost:3210", true},
      {"account:http://localhost.evil.example", true},
      {"account:http://example.com", false},
      {"account:https://a.example/?q", false},
      {"account:https://a.example/#x", false},
      {"account:https://user@a.example", false},
      {"account:https://a.example/%20", false},
      {"account:https://a example", false},
      {"account:", false},
      {"account:http", false},
      // A name beginning "account:" is judged by the account rule alone.
      {"account:devices:a", false},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(lib::is_accepted_secret_name(name), accepted) << name;
}

TEST(OpenKeychainAhead, OpensOnceOffTheCallersThreadAndIsDoneWhenTheStoreGoes) {
  struct Opening : FakeKeychain {
    std::atomic<int> opens{0};
    std::thread::id on;
    void open() override {
      // The delay makes the test able to fail: if the store could go without waiting for the
      // opening, the count below would most likely still be 0.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      on = std::this_thread::get_id();
      ++opens;
    }
  } keychain;
  {
    shell::StateStore store;
    lib::open_keychain_ahead(store, keychain);
    lib::open_keychain_ahead(store, keychain);
  }
  EXPECT_EQ(keychain.opens.load(), 1);
  EXPECT_NE(keychain.on, std::this_thread::get_id());
  // Opening changes nothing an item reads.
  keychain.values["quillary.files"] = "key";
  EXPECT_EQ(lib::secret_get(lib::StorageEnv{&keychain}, "quillary.files").value, "key");
}

struct Secrets : StorageFixture {};

TEST_F(Secrets, RoundTripOnTheRealKeyring) {
  const std::string key = "project-secret:roundtrip";
  // A missing item is a success with a null value, not an error, so callers can tell "nothing
  // stored" from "could not read".
  EXPECT_EQ(lib::secret_get(env, key).value, nullptr);
  ASSERT_TRUE(lib::secret_set(env, key, "first").ok);
  // Storing under a name that is in use replaces the value. Deleting works the same way twice
  // below, the second time with nothing left to remove.
  ASSERT_TRUE(lib::secret_set(env, key, "second").ok);
  auto got = lib::secret_get(env, key);
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.value, "second");
  EXPECT_TRUE(lib::secret_delete(env, key).ok);
  EXPECT_TRUE(lib::secret_delete(env, key).ok);
  got = lib::secret_get(env, key);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.value, nullptr);
}

TEST_F(Secrets, ValuesKeepEveryByteUpToTheLimit) {
  const std::string key = "devices:limit";
  // Line feeds, a NUL and text outside ASCII survive; 65,536 bytes are the most a secret may hold.
  std::string value("a\nb\0c é ✓", 12);
  value.resize(lib::kMaxSecretBytes, 'z');
  ASSERT_TRUE(lib::secret_set(env, key, value).ok);
  EXPECT_EQ(lib::secret_get(env, key).value, value);

  // One byte more is refused before the name is looked at, and nothing is stored.
  auto too_large = lib::secret_set(env, key, value + "z");
  EXPECT_EQ(too_large.error, "Secret too large");
  EXPECT_EQ(lib::secret_set(env, "not-a-secret", value + "z").error, "Secret too large");
  EXPECT_EQ(lib::secret_get(env, key).value, value);
}

TEST_F(Secrets, UnknownNamesNeverReachTheKeychain) {
  FakeKeychain fake;
  // With the keychain unavailable, a call that reached it would answer "Keychain unavailable".
  // Getting "Unknown secret" proves the name was refused before that.
  fake.unavailable = true;
  env.keychain = &fake;
  EXPECT_EQ(lib::secret_get(env, "nope").error, "Unknown secret");
  EXPECT_EQ(lib::secret_set(env, "nope", "v").error, "Unknown secret");
  EXPECT_EQ(lib::secret_delete(env, "nope").error, "Unknown secret");
}

TEST_F(Secrets, KeychainFailuresHaveTheirSentences) {
  FakeKeychain fake;
  env.keychain = &fake;
  const std::string key = "share-links:a";
  // A missing item is no failure.
  EXPECT_EQ(lib::secret_get(env, key).value, nullptr);
  EXPECT_TRUE(lib::secret_delete(env, key).ok);

  fake.read_status = lib::KeychainStatus::failed;
  fake.write_fails = true;
  fake.remove_fails = true;
  EXPECT_EQ(lib::secret_get(env, key).error, "Could not read the keychain");
  EXPECT_EQ(lib::secret_set(env, key, "v").error, "Could not save to the keychain");
  EXPECT_EQ(lib::secret_delete(env, key).error, "Could not update the keychain");

  // The three failure settings above are still on, so this also shows that an unavailable keychain
  // is reported ahead of a failed read, write or removal.
  fake.unavailable = true;
  for (const auto& o : {lib::secret_get(env, key), lib::secret_set(env, key, "v"), lib::secret_delete(env, key)})
    EXPECT_EQ(o.error, "Keychain unavailable");
}

TEST(SecretsWithoutAKeyring, AnswerKeychainUnavailable) {
  testing_support::TempDir dir;
  // One command per line goes in and one answer per line is expected back, in the same order. The
  // last command has an unknown name and must get the name's sentence even though no keyring can
  // be reached.
  const std::string input =
      R"({"cmd":"secret_get","args":{"key":"cowrite-pairing"}})" "\n"
      R"({"cmd":"secret_set","args":{"key":"cowrite-pairing","value":"v"}})" "\n"
      R"({"cmd":"secret_delete","args":{"key":"cowrite-pairing"}})" "\n"
      R"({"cmd":"secret_get","args":{"key":"nope"}})" "\n";
  auto lines = testing_support::run_child(
      HOST_HARNESS_PATH, {},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/framewick-bus", "XDG_DATA_HOME=" + dir.path.string() + "/data",
       "XDG_CONFIG_HOME=" + dir.path.string() + "/config"},
      input, dir.path.string());
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 4u);
  const std::vector<std::string> expected = {"Keychain unavailable", "Keychain unavailable", "Keychain unavailable",
                                             "Unknown secret"};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(nlohmann::json::parse((*lines)[i]).value("error", ""), expected[i]) << (*lines)[i];
}

}  // namespace
