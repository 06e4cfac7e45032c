// The updater against a loopback HTTPS server of the test's own: a test CA through SSL_CERT_FILE,
// artifacts signed in minisign's file format with a test key (made here with OpenSSL's Ed25519).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "shell/minisign.hpp"
#include "shell/updater.hpp"
#include "test_support.hpp"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(n);
  return out;
}

// A test key in minisign's formats.
struct TestKey {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey{nullptr, EVP_PKEY_free};
  std::string key_id;

  explicit TestKey(std::string id) : key_id(std::move(id)) {
    EVP_PKEY* made = nullptr;
    auto* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &made);
    EVP_PKEY_CTX_free(ctx);
    pkey.reset(made);
  }
  std::string sign(const std::string& message) const {
    std::string sig(64, '\0');
    std::size_t size = sig.size();
    auto* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey.get());
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }
  // The base64 of the whole public-key file, as the configuration carries it.
  std::string public_key_setting() const {
    std::string pk(32, '\0');
    std::size_t size = pk.size();
    EVP_PKEY_get_raw_public_key(pkey.get(), reinterpret_cast<unsigned char*>(pk.data()), &size);
    return base64("untrusted comment: minisign public key\n" + base64("Ed" + key_id + pk) + "\n");
  }
  // A signature file; "ED" signs the BLAKE2b-512 hash of the data, "Ed" the data itself.
  std::string signature_file(const std::string& data, const std::string& comment, const std::string& algorithm = "ED",
                             const std::string* id = nullptr) const {
    std::string message = data;
    if (algorithm == "ED") {
      unsigned char hash[64];
      unsigned int n = 0;
      EVP_Digest(data.data(), data.size(), hash, &n, EVP_blake2b512(), nullptr);
      message.assign(reinterpret_cast<char*>(hash), n);
    }
    const std::string sig = sign(message);
    return "untrusted comment: signature from minisign secret key\n" + base64(algorithm + (id ? *id : key_id) + sig) +
           "\ntrusted comment: " + comment + "\n" + base64(sign(sig + comment)) + "\n";
  }
};

// A CA, and a server certificate for 127.0.0.1 (or another name) that it signed.
struct TestCertificates {
  testing_support::TempDir dir;
  fs::path ca, cert, key;
  explicit TestCertificates(const std::string& subject_alt) {
    ca = dir.path / "ca.pem";
    cert = dir.path / "server.pem";
    key = dir.path / "server.key";
    const std::string d = dir.path.string();
    const std::string script =
        "cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj /CN=Framewick-Test-CA 2>/dev/null && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr "
        "-subj /CN=update-server 2>/dev/null && "
        "printf 'subjectAltName=" + subject_alt + "\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf 2>/dev/null";
    EXPECT_EQ(std::system(script.c_str()), 0);
  }
};

struct Route {
  int status = 200;
  std::string body;
  std::string location;
};

// HTTPS on 127.0.0.1, one request per connection, answering from a table of routes.
class TestServer {
 public:
  explicit TestServer(const TestCertificates& certs) : tls_(asio::ssl::context::tls_server), acceptor_(io_) {
    tls_.use_certificate_chain_file(certs.cert.string());
    tls_.use_private_key_file(certs.key.string(), asio::ssl::context::pem);
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol());
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  ~TestServer() {
    stop_ = true;
    // Wakes the accept.
    try {
      asio::io_context io;
      tcp::socket s(io);
      s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    } catch (...) {
    }
    thread_.join();
  }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  void route(const std::string& path, Route r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) continue;
      asio::ssl::stream<tcp::socket> stream(std::move(socket), tls_);
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = stream.read_some(asio::buffer(buf), ec);
        if (ec) break;
        request.append(buf, n);
      }
      if (ec) continue;
      ++requests_;
      const auto start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      Route r{404, "missing", ""};
      {
        std::lock_guard lock(mutex_);
        if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
      }
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                         "\r\nConnection: close\r\n";
      if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
      asio::write(stream, asio::buffer(head + "\r\n" + r.body), ec);
      stream.shutdown(ec);
    }
  }
  asio::io_context io_;
  asio::ssl::context tls_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
};

const std::string kNewBinary = std::string("#!/bin/sh\necho framewick 0.2.2\n") + std::string(4096, 'x');

class UpdaterTest : public ::testing::Test {
 protected:
  TestCertificates certs{"IP:127.0.0.1"};
  TestServer server{certs};
  TestKey key{"\x01\x02\x03\x04\x05\x06\x07\x08"};
  testing_support::TempDir install;
  testing_support::TempDir no_packages;
  fs::path binary = install.path / "framewick-studio";

  void SetUp() override {
    setenv("SSL_CERT_FILE", certs.ca.c_str(), 1);
    write_file(binary, "old binary");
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
    return updater.install(std::get<shell::UpdateManifest>(found)).value_or("");
  }
};

TEST_F(UpdaterTest, ANewerSignedVersionReplacesTheBinaryKeepingItsMode) {
  publish("0.2.2", key.signature_file(kNewBinary, "timestamp:1764547200\tfile:framewick-studio version:0.2.2"));
  EXPECT_EQ(check_and_install(), "");
  EXPECT_EQ(read_file(binary), kNewBinary);
  struct stat st{};
  stat(binary.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // Nothing left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(install.path), fs::directory_iterator()), 1);
}

TEST_F(UpdaterTest, ALegacySignatureOverTheWholeFileAlsoChecksOut) {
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
  TestKey other{"\x01\x02\x03\x04\x05\x06\x07\x08"};
  const std::string wrong_id = "\x09\x09\x09\x09\x09\x09\x09\x09";
  std::string altered = key.signature_file(kNewBinary, "version:0.2.2");
  altered.replace(altered.find("version:0.2.2"), 13, "version:0.2.3");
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
    EXPECT_EQ(read_file(binary), "old binary") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(install.path), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(UpdaterTest, ServerFaultsAreTheServersOwnSentences) {
  publish("0.2.2", key.signature_file(kNewBinary, "version:0.2.2"));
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
  EXPECT_EQ(other.requests(), 0);
  // A certificate from a CA that isn't trusted fails the same way.
  const auto untrusted = shell::Updater(settings()).check();
  ASSERT_TRUE(std::holds_alternative<shell::UpdateError>(untrusted));
  EXPECT_NE(std::get<shell::UpdateError>(untrusted).message.find("certificate"), std::string::npos);
}

TEST_F(UpdaterTest, APackageManagedCopyIsNotAllowedAndFetchesNothing) {
  publish("0.2.2", key.signature_file(kNewBinary, "version:0.2.2"));
  testing_support::TempDir lists;
  write_file(lists.path / "framewick-studio.list", "/.\n/usr\n" + binary.string() + "\n");
  auto s = settings();
  s.package_lists = {lists.path};
  shell::Updater updater(s);
  const auto found = updater.check();
  ASSERT_TRUE(std::holds_alternative<shell::UpdateError>(found));
  EXPECT_EQ(std::get<shell::UpdateError>(found).message, shell::kUpdaterNotAllowed);
  EXPECT_EQ(server.requests(), 0);
  EXPECT_FALSE(shell::self_contained_copy("/usr/bin/framewick-studio", {}));
}

TEST(UpdaterRules, VersionsAndTrustedComments) {
  EXPECT_EQ(shell::compare_versions("0.2.10", "0.2.9"), 1);
  EXPECT_EQ(shell::compare_versions("0.2", "0.2.0"), 0);
  EXPECT_EQ(shell::compare_versions("0.1.9", "0.2.0"), -1);
  EXPECT_FALSE(shell::compare_versions("0.2.x", "0.2.0").has_value());
  EXPECT_FALSE(shell::compare_versions("", "0.2.0").has_value());
  EXPECT_TRUE(shell::names_version("file:framewick-studio-0.2.2.bin", "0.2.2"));
  EXPECT_TRUE(shell::names_version("version 0.2.2.", "0.2.2"));
  EXPECT_FALSE(shell::names_version("version 0.2.21", "0.2.2"));
  EXPECT_FALSE(shell::names_version("version 10.2.2", "0.2.2"));
}

}  // namespace
