// Test support for the updater: a test key in minisign's formats, a test CA with a server certificate,
// and a loopback HTTPS server answering from a table of routes.
#pragma once

#include <openssl/evp.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "test_support.hpp"

namespace updater_support {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
namespace fs = std::filesystem;

// Makes signed updates and serves them over TLS inside the test process. TestKey produces the
// public-key setting and the signature files, TestCertificates has the openssl command write a CA
// and a server certificate into a temporary folder, and TestServer loads those files when it is
// built, so the certificates must exist first. The server handles one connection after another on
// its own thread. Tests may change routes meanwhile, since a mutex guards the table and the
// counter and stop flag are atomic.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on. Earlier content is replaced.
inline void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline std::string base64(const std::string& bytes) {
  // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
  // adds but doesn't count. A signature line of 2 + 8 + 64 = 74 bytes gets room for 101 and is cut
  // to 100.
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

  // The key pair is random each time and the id is whatever the caller gives, so two different
  // keys can share an id.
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
    // No digest is named because Ed25519 does its own hashing; it also works only through the
    // one-shot EVP_DigestSign, not in pieces.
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
    // The inner line holds "Ed", the id and the 32 raw key bytes: 42 bytes with an 8-byte id. The
    // key says "Ed" even when its signatures say "ED".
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
    // A given id replaces the key's own in the signature line without touching the signature. The
    // last line signs the raw signature followed by the comment, so a changed comment breaks that
    // one while the signature over the data still holds.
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
    // The steps are joined by &&, so the first failure ends the script and is reported here.
    // Construction still goes on, and a server built from the missing files then throws.
    EXPECT_EQ(std::system(script.c_str()), 0);
  }
};

struct Route {
  int status = 200;
  std::string body;
  // Sent as a Location header only when it isn't empty.
  std::string location;
};

// HTTPS on 127.0.0.1, one request per connection, answering from a table of routes.
class TestServer {
 public:
  explicit TestServer(const TestCertificates& certs) : tls_(asio::ssl::context::tls_server), acceptor_(io_) {
    tls_.use_certificate_chain_file(certs.cert.string());
    tls_.use_private_key_file(certs.key.string(), asio::ssl::context::pem);
    // Port 0 lets the system choose a free one, which is read back below for url().
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol());
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Started last, when the socket already listens and every member is built, including those
    // declared after the thread.
    thread_ = std::thread([this] { serve(); });
  }
  ~TestServer() {
    // Must be set before the connection below: the accept it wakes looks at this flag to leave the
    // loop.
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
  // Connections that fail in the handshake or before the end of the headers aren't counted.
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      // Goes back to the loop's condition, which ends the thread once stop_ is set.
      if (ec || stop_) continue;
      asio::ssl::stream<tcp::socket> stream(std::move(socket), tls_);
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec) continue;
      std::string request;
      char buf[4096];
      // Reads up to the blank line that ends the headers, which may take several reads. A request
      // body isn't waited for.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = stream.read_some(asio::buffer(buf), ec);
        if (ec) break;
        request.append(buf, n);
      }
      if (ec) continue;
      ++requests_;
      // The path lies between the first two spaces: in "GET /artifact HTTP/1.1" it starts at 4,
      // the next space is at 13, and the 9 characters between are the key. A query string would be
      // part of it.
      const auto start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      Route r{404, "missing", ""};
      {
        std::lock_guard lock(mutex_);
        // Copied under the lock and written after its release, so a slow client doesn't hold up
        // route().
        if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
      }
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                         "\r\nConnection: close\r\n";
      if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
      // Errors go into ec because a client may hang up early, and an exception leaving this thread
      // would end the whole test process.
      asio::write(stream, asio::buffer(head + "\r\n" + r.body), ec);
      stream.shutdown(ec);
    }
  }
  // Declared before the acceptor, which is built on it and must be destroyed first.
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

}  // namespace updater_support
