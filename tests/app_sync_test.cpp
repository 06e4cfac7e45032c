// The sync layer inside the real application under X: its update store keeps rows across a restart on
// the app:// origin's IndexedDB, its secrets go through the host's keychain (an account signed out
// leaves its item holding the empty text), and a box the page seals opens here with OpenSSL.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/app_under_xvfb.hpp"
#include "lib/keychain.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The origin under which the page saves and clears an account session. It also forms the keychain
// account name, "account:" followed by this text, that the test looks up afterwards.
constexpr const char* kCloud = "https://cloud.example";
// Key bytes 0..31; the update box context of doc_e2e's script: the fixed label, the project id and
// the document name, joined by NUL.
constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
const std::string kContext = std::string("framewick.sync.box.update.v1") + '\0' + "doc_e2e" + '\0' + "script:main";

// Reads the whole file as bytes. A file that can't be opened gives an empty string instead of an
// error, which is why the test asserts that the module isn't empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sync layer's page module as a classic script, built from the sources.
std::string page_module(const e2e::AppFolders& folders) {
  const fs::path out = folders.root / "sync-page.js";
  const std::string source = FRAMEWICK_SOURCE_DIR;
  // The bundler's error output is merged into its normal output, so the check below can print it
  // when no bundle was written.
  const std::string command = "cd '" + source + "' && node scripts/bundle-page-script.mjs frontend/e2e/syncPage.ts '" +
                              out.string() + "' 2>&1";
  const std::string output = e2e::command_output(command);
  EXPECT_TRUE(fs::exists(out)) << output;
  return read_file(out);
}

std::string first_run() {
  return R"JS(
(async () => {
  const page = globalThis.syncPage;
  const settle = (p) => p.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e) }));
  const out = { subtle: typeof crypto.subtle?.encrypt === "function" };
  page.useHostKeychain();
  out.written = await settle(page.writeSecret("project-secret:doc_e2e", "c2VjcmV0"));
  out.secret = await settle(page.readSecret("project-secret:doc_e2e"));
  out.never = await settle(page.readSecret("project-epoch:doc_never_written"));
  await page.writeSecret("devices:doc_e2e", "[]");
  await page.deleteSecret("devices:doc_e2e");
  out.deleted = await settle(page.readSecret("devices:doc_e2e"));
  out.deleteMissing = await settle(page.deleteSecret("devices:doc_e2e"));
  await page.saveAccountSession(")JS" + std::string(kCloud) + R"JS(", { token: "t", expiresAt: Date.now() + 60000 });
  out.session = await settle(page.loadAccountSession(")JS" + kCloud + R"JS("));
  await page.clearAccountSession(")JS" + kCloud + R"JS(");
  out.afterClear = await settle(page.loadAccountSession(")JS" + kCloud + R"JS("));
  out.rows = await settle(page.typeWords("doc_e2e", ["one ", "two ", "three"]));
  out.box = await settle(page.seal(")JS" + kKey + R"JS(", "sealed in the app \u{1F600}", )JS" + json(kContext).dump() + R"JS(, 5));
  out.timings = await settle(page.timings(null));
  console.log("SYNC " + JSON.stringify(out));
})();)JS";
}

// Run after the restart on the same folders. The text is opened before the rows are counted, so
// the count shows what the load left behind.
constexpr const char* kSecondRun = R"JS(
(async () => {
  const page = globalThis.syncPage;
  const text = await page.openText("doc_e2e");
  console.log("SYNC " + JSON.stringify({ text, rows: await page.rowCount("doc_e2e") }));
})();)JS";

// Decodes unpadded base64url by turning it into the padded standard alphabet that EVP_DecodeBlock
// takes. Malformed input gives an empty string.
std::string from_base64url(std::string text) {
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (text.size() % 4) text += '=';
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // EVP_DecodeBlock counts the padding as decoded bytes, so one byte is dropped for each '='. The
  // 43 characters of kKey are padded to 44 and decode to 33 bytes, of which 32 remain. A negative
  // result means the input was rejected.
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n) - (text.size() - text.find_last_not_of('=') - 1));
  return out;
}

// Opens a box of epoch 5: version 2, the epoch, 12 bytes of IV, ciphertext and tag; the additional
// data is the context, NUL, the epoch label, NUL and the epoch in decimal.
std::optional<std::string> open_box(const std::string& box, const std::string& key, const std::string& context) {
  // 33 bytes is a box with an empty text: 1 of version, 4 of epoch, 12 of IV and 16 of tag.
  if (box.size() < 33 || box[0] != 2) return std::nullopt;
  // The NULs are appended as single characters, because a C string literal would end at them. The
  // epoch is fixed at 5 here, matching the 5 the page passes to seal.
  const std::string aad = context + '\0' + "framewick.sync.epoch" + '\0' + "5";
  const auto* iv = reinterpret_cast<const unsigned char*>(box.data() + 5);
  const std::string body = box.substr(17, box.size() - 33);
  std::string tag = box.substr(box.size() - 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string plain(body.size(), '\0');
  int len = 0;
  // The order is fixed by OpenSSL: cipher, IV length, key and IV, additional data (no output
  // buffer), ciphertext, then the expected tag. The last call compares the tag, so the decrypted
  // bytes count as the text only if it succeeds. GCM writes nothing in that step, so it needs no
  // buffer.
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, nullptr, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? std::optional(plain) : std::nullopt;
}

// Starts the app, waits for its SYNC report and ends the app on return. Two calls with the same
// folders therefore make a restart with the stored data kept.
json run(const e2e::AppFolders& folders, const std::string& script) {
  e2e::AppUnderXvfb app(folders, {.page_script = script});
  auto result = app.wait_for_json("SYNC ", std::chrono::seconds(300));
  EXPECT_TRUE(result) << app.transcript();
  return result.value_or(json::object());
}

TEST(SyncInTheApp, StoreRowsSurviveARestartSecretsLiveInTheKeychainAndBoxesOpenOutside) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  const char* service_env = std::getenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE");
  const std::string service = service_env ? service_env : "";
  auto keychain = lib::make_secret_service_keychain(service);
  // Asking for an item shows whether a keychain can be reached before the slower bundling and app
  // start.
  if (!keychain || !keychain->item("quillary.files")) GTEST_SKIP() << "no Secret Service";

  e2e::AppFolders folders;
  const std::string module = page_module(folders);
  ASSERT_FALSE(module.empty());

  const json first = run(folders, module + first_run());
  SCOPED_TRACE(first.dump());
  EXPECT_EQ(first["subtle"], true);
  EXPECT_EQ(first["written"]["ok"], true);
  EXPECT_EQ(first["secret"]["value"], "c2VjcmV0");
  // The whole object is compared, so reading a secret that was never written must succeed with
  // null, not fail or leave the value out.
  EXPECT_EQ(first["never"], (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(first["deleted"]["value"], nullptr);
  EXPECT_EQ(first["deleteMissing"]["ok"], true);
  EXPECT_EQ(first["session"]["value"]["token"], "t");
  EXPECT_EQ(first["afterClear"], (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(first["rows"]["value"], 3);

  // The keychain holds the secret, and the signed-out account's item with the empty text.
  const auto secret = keychain->item("project-secret:doc_e2e")->read();
  EXPECT_EQ(secret.status, lib::KeychainStatus::ok);
  EXPECT_EQ(secret.value, "c2VjcmV0");
  const std::string account = std::string("account:") + kCloud;
  const std::string lookup = "secret-tool lookup service '" + service + "' account '" + account + "'";
  // The exit status shows that the item exists and the output below shows that its text is empty.
  // Empty output alone would also fit a missing item.
  EXPECT_EQ(std::system((lookup + " >/dev/null 2>&1").c_str()), 0) << "secret-tool finds no item for " << account;
  EXPECT_EQ(e2e::command_output(lookup + " 2>/dev/null"), "");

  const auto box = from_base64url(first["box"]["value"].get<std::string>());
  const auto plain = open_box(box, from_base64url(kKey), kContext);
  ASSERT_TRUE(plain) << "OpenSSL could not open the page's box";
  EXPECT_EQ(*plain, "sealed in the app \xF0\x9F\x98\x80");
  // One more character in the context changes the additional data, so the tag no longer matches
  // and the box must stay shut.
  EXPECT_FALSE(open_box(box, from_base64url(kKey), kContext + "x"));

  const auto& t = first["timings"]["value"];
  // The timings are printed for information and have no limit to meet; -1 stands for a missing
  // one.
  std::printf("In the app: sealBox 1 MiB %.2f ms, openBox 1 MiB %.2f ms, 10,000 peer updates %.0f ms (stored %.0f ms)\n",
              t.value("sealMiB", -1.0), t.value("openMiB", -1.0), t.value("tenThousandApplied", -1.0),
              t.value("tenThousandStored", -1.0));

  // After a restart the three rows are there, merged into one by the load.
  const json second = run(folders, module + kSecondRun);
  EXPECT_EQ(second["text"], "one two three");
  EXPECT_EQ(second["rows"], 1);

  // These items live in the keychain, not in the test's folders, so they are removed by name.
  for (const char* name : {"project-secret:doc_e2e", "devices:doc_e2e"}) keychain->item(name)->remove();
  keychain->item(account)->remove();
}

}  // namespace
