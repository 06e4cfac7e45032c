// The updater against a loopback HTTPS server of the test's own: a test CA through SSL_CERT_FILE,
// artifacts signed in minisign's file format with a test key (made here with OpenSSL's Ed25519).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/updater.hpp"
#include "updater_test_support.hpp"

namespace {

using namespace updater_support;
namespace fs = std::filesystem;

// Runs whole updates, from the manifest to the replaced file, and checks both the sentence
// returned and the bytes on disk. The fixture puts an "old binary" in a temporary folder and
// serves the new one at /artifact; publish() sets the manifest, and check_and_install() takes an
// Updater through check and install. The refusal tests spoil one thing at a time, so that the
// sentence shows which rule stopped the update. SSL_CERT_FILE holds for the whole process and must
// be set before an Updater connects.
const std::string kNewBinary = std::string("#!/bin/sh\necho framewick 0.2.2\n") + std::string(4096, 'x');

class UpdaterTest : public ::testing::Test {
 protected:
  // The order of these members matters: the server reads the certificate files as it is built, and
  // binary is derived from install. The URLs use the bare address, so the certificate has to carry
  // it as an IP entry.
  TestCertificates certs{"IP:127.0.0.1"};
  TestServer server{certs};
  TestKey key{"\x01\x02\x03\x04\x05\x06\x07\x08"};
  testing_support::TempDir install;
  // An empty folder in place of the machine's package lists, so that what is installed there can't
  // change the result.
  testing_support::TempDir no_packages;
  fs::path binary = install.path / "framewick-studio";

  void SetUp() override {
    setenv("SSL_CERT_FILE", certs.ca.c_str(), 1);
    write_file(binary, "old binary");
    // A mode that a newly created file would hardly get by default, so a kept mode can be told
    // from a fresh one.
    chmod(binary.c_str(), 0750);
    server.route("/artifact", {200, kNewBinary, ""});
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  shell::UpdaterSettings settings() {
    shell::UpdaterSettings s;
    s.endpoint = server.url("/updates/latest.json");
    s.public_key = key.public_key_setting();
    s.current_version = "0.2.1";
    s.install_path = binary;
    s.package_lists = {no_packages.path};
    return s;
  }
  // Replaces any manifest published before. Nothing here checks that version and signature agree,
  // which lets a test publish a pair that doesn't.
  void publish(const std::string& version, const std::string& signature_file) {
    const nlohmann::json manifest = {
        {"version", version},
        {"notes", "Steadier page breaks."},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms", {{"linux-x86_64", {{"url", server.url("/artifact")}, {"signature", base64(signature_file)}}}}}};
    server.route("/updates/latest.json", {200, manifest.dump(), ""});
  }
  // One check and, when it finds an update, its install: the error sentence or "".
  std::string check_and_install() {
    shell::Updater updater(settings());
    auto found = updater.check();
    if (auto* e = std::get_if<shell::UpdateError>(&found)) return e->message;
    if (std::holds_alternative<shell::NoUpdate>(found)) return "no update";
    // An install without an error gives an empty optional, turned into "" here; "no update" is
    // this helper's own wording.
    return updater.install(std::get<shell::UpdateManifest>(found)).value_or("");
  }
};

TEST_F(UpdaterTest, ANewerSignedVersionReplacesTheBinaryKeepingItsMode) {
  publish("0.2.2", key.signature_file(kNewBinary, "timestamp:1764547200\tfile:framewick-studio version:0.2.2"));
  EXPECT_EQ(check_and_install(), "");
  EXPECT_EQ(read_file(binary), kNewBinary);
  struct stat st{};
  stat(binary.c_str(), &st);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // Nothing left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(install.path), fs::directory_iterator()), 1);
}

TEST_F(UpdaterTest, ALegacySignatureOverTheWholeFileAlsoChecksOut) {
  // "Ed" signs the bytes themselves instead of their hash. The comment names the version without a
  // "version:" prefix, and that is enough.
  publish("0.3.0", key.signature_file(kNewBinary, "framewick-studio 0.3.0", "Ed"));
  EXPECT_EQ(check_and_install(), "");
  EXPECT_EQ(read_file(binary), kNewBinary);
}

TEST_F(UpdaterTest, TheSameVersionIsCurrent) {
  publish("0.2.1", key.signature_file(kNewBinary, "version:0.2.1"));
  EXPECT_EQ(check_and_install(), "no update");
  EXPECT_EQ(read_file(binary), "old binary");
}

TEST_F(UpdaterTest, NothingIsWrittenForABadUpdate) {
  // Has the same key id as the fixture's key but a key pair of its own, so the id matches and only
  // the signature can fail.
  TestKey other{"\x01\x02\x03\x04\x05\x06\x07\x08"};
  // The reverse case: the right key signs, under an id that isn't its own.
  const std::string wrong_id = "\x09\x09\x09\x09\x09\x09\x09\x09";
  std::string altered = key.signature_file(kNewBinary, "version:0.2.2");
  // Swaps 13 characters for 13 after signing. The signature over the data still holds and the
  // comment agrees with the published 0.2.3, so only the second signature, which covers the
  // comment, can fail.
  altered.replace(altered.find("version:0.2.2"), 13, "version:0.2.3");
  // The error column is a fragment looked for in the sentence. The comment with 0.2.20 contains
  // 0.2.2 as plain text, so a mere substring search would let it through. The older version is
  // signed correctly and is turned down for its number alone.
  const struct {
    const char* name;
    std::string version;
    std::string signature;
    const char* error;
  } cases[] = {
      {"bad signature", "0.2.2", other.signature_file(kNewBinary, "version:0.2.2"), "doesn't match"},
      {"signature of other bytes", "0.2.2", key.signature_file(kNewBinary + "!", "version:0.2.2"), "doesn't match"},
      {"wrong key id", "0.2.2", key.signature_file(kNewBinary, "version:0.2.2", "ED", &wrong_id), "another key"},
      {"altered trusted comment", "0.2.3", altered, "trusted comment"},
      {"comment for another version", "0.2.2", key.signature_file(kNewBinary, "version:0.2.20"), "another version"},
      {"older version", "0.2.0", key.signature_file(kNewBinary, "version:0.2.0"), "no update"},
  };
  for (const auto& c : cases) {
    publish(c.version, c.signature);
    const std::string error = check_and_install();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // The binary isn't rewritten between rows, so a row that replaced it would make the later ones
    // fail as well.
    EXPECT_EQ(read_file(binary), "old binary") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(install.path), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(UpdaterTest, ServerFaultsAreTheServersOwnSentences) {
  publish("0.2.2", key.signature_file(kNewBinary, "version:0.2.2"));
  // Each row takes the place of the manifest. The oversized one is 71,680 spaces, and the redirect
  // leads from HTTPS to an http address.
  const struct {
    const char* name;
    Route route;
    const char* error;
  } cases[] = {
      {"oversized manifest", {200, std::string(70 * 1024, ' '), ""}, "more than an update can hold"},
      {"redirect to plain HTTP", {302, "", "http://127.0.0.1:1/updates/latest.json"}, "without HTTPS"},
      {"404", {404, "missing", ""}, "The update server answered 404"},
  };
  for (const auto& c : cases) {
    server.route("/updates/latest.json", c.route);
    const std::string error = check_and_install();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // Never one of the phrases the page reads as "this copy doesn't update itself".
    for (const char* phrase : {"not found", "not initialized", "not allowed", "plugin updater", "unknown plugin"})
      EXPECT_EQ(error.find(phrase), std::string::npos) << c.name;
    EXPECT_EQ(read_file(binary), "old binary");
  }
}

TEST_F(UpdaterTest, AServerWithAnotherHostsCertificateIsRefused) {
  TestCertificates wrong{"DNS:updates.other.example"};
  // Its CA is trusted, so only the name fails.
  TestServer other(wrong);
  setenv("SSL_CERT_FILE", wrong.ca.c_str(), 1);
  auto s = settings();
  s.endpoint = other.url("/updates/latest.json");
  const auto found = shell::Updater(s).check();
  ASSERT_TRUE(std::holds_alternative<shell::UpdateError>(found));
  EXPECT_NE(std::get<shell::UpdateError>(found).message.find("certificate"), std::string::npos);
  // The server counts a request once its headers have arrived, so zero means the client broke off
  // before sending any.
  EXPECT_EQ(other.requests(), 0);
  // A certificate from a CA that isn't trusted fails the same way.
  const auto untrusted = shell::Updater(settings()).check();
  // Here the roles are swapped: the fixture's server has the right address in its certificate, but
  // SSL_CERT_FILE still names the other CA.
  ASSERT_TRUE(std::holds_alternative<shell::UpdateError>(untrusted));
  EXPECT_NE(std::get<shell::UpdateError>(untrusted).message.find("certificate"), std::string::npos);
}

TEST_F(UpdaterTest, APackageManagedCopyIsNotAllowedAndFetchesNothing) {
  publish("0.2.2", key.signature_file(kNewBinary, "version:0.2.2"));
  testing_support::TempDir lists;
  // One path per line, with the fixture's binary as the last, so the updater finds its own install
  // path among a package's files.
  write_file(lists.path / "framewick-studio.list", "/.\n/usr\n" + binary.string() + "\n");
  auto s = settings();
  s.package_lists = {lists.path};
  shell::Updater updater(s);
  const auto found = updater.check();
  ASSERT_TRUE(std::holds_alternative<shell::UpdateError>(found));
  EXPECT_EQ(std::get<shell::UpdateError>(found).message, shell::kUpdaterNotAllowed);
  // A newer, correctly signed version is on offer, so zero requests shows that the refusal comes
  // before any fetch.
  EXPECT_EQ(server.requests(), 0);
  // With no package lists at all, a path under /usr/bin still doesn't count as self-contained.
  EXPECT_FALSE(shell::self_contained_copy("/usr/bin/framewick-studio", {}));
}

TEST(UpdaterRules, VersionsAndTrustedComments) {
  // Parts compare as numbers, so 10 is above 9, and a missing part counts as zero. Text that isn't
  // a version gives no result instead of an order.
  EXPECT_EQ(shell::compare_versions("0.2.10", "0.2.9"), 1);
  EXPECT_EQ(shell::compare_versions("0.2", "0.2.0"), 0);
  EXPECT_EQ(shell::compare_versions("0.1.9", "0.2.0"), -1);
  EXPECT_FALSE(shell::compare_versions("0.2.x", "0.2.0").has_value());
  EXPECT_FALSE(shell::compare_versions("", "0.2.0").has_value());
  // The version must stand alone: a dot or ".bin" may follow it, but a further digit on either
  // side, as in 0.2.21 or 10.2.2, makes it another version.
  EXPECT_TRUE(shell::names_version("file:framewick-studio-0.2.2.bin", "0.2.2"));
  EXPECT_TRUE(shell::names_version("version 0.2.2.", "0.2.2"));
  EXPECT_FALSE(shell::names_version("version 0.2.21", "0.2.2"));
  EXPECT_FALSE(shell::names_version("version 10.2.2", "0.2.2"));
}

}  // namespace
