// save_project of 1, 10 and 64 MiB projects through the dispatcher, against the floor of the same work
// done directly in the same run (encrypt, write, flush, rename). Prints the medians, their ratio and the
// memory the save adds at its peak; needs a reachable keychain.
#include <fcntl.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/dispatch.hpp"
#include "lib/project_files.hpp"
#include "shell/request.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
long long status_bytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
  return 0;
}

// Gives free memory back and starts a new peak of the resident set at the present size.
void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The floor: the same file made and put in place with nothing around it.
bool direct_save(const fs::path& dir, const std::string& name, const std::string& text, const unsigned char* key) {
  unsigned char nonce[12];
  RAND_bytes(nonce, sizeof nonce);
  std::string file(7 + 12 + text.size() + 16, '\0');
  file.replace(0, 7, "QLENC1\n");
  std::copy(nonce, nonce + 12, file.begin() + 7);
  auto* out = reinterpret_cast<unsigned char*>(file.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
  EVP_EncryptUpdate(ctx, out + 19, &n, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  EVP_EncryptFinal_ex(ctx, out + 19 + n, &n);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out + 19 + text.size());
  EVP_CIPHER_CTX_free(ctx);
  const auto temp = dir / ("." + name + ".tmp"), target = dir / (name + ".quillary");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, file.data(), file.size()) == ssize_t(file.size()) && ::fsync(fd) == 0 &&
            ::rename(temp.c_str(), target.c_str()) == 0;
  ::close(fd);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(dfd);
  ::close(dfd);
  return ok;
}

}  // namespace

int main() {
  char tmpl[] = "/var/tmp/framewick-bench-save-XXXXXX";
  const fs::path base = mkdtemp(tmpl);
  shell::AppHandle app;
  app.paths = shell::PathResolver("com.quillary.desktop", [base](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "XDG_DATA_HOME") return (base / "data").string();
    if (std::string(name) == "XDG_CONFIG_HOME") return (base / "config").string();
    return std::nullopt;
  });
  auto key = lib::file_key(lib::StorageEnv::system());
  if (!key) {
    std::printf("project_save: skipped (%s)\n", key.error().c_str());
    fs::remove_all(base);
    return 0;
  }
  const fs::path floor_dir = base / "floor";
  fs::create_directories(floor_dir);

  std::printf("project_save (in %s; medians; peak = memory the save adds at its peak)\n", base.c_str());
  std::printf("%8s %12s %12s %7s %14s\n", "size", "dispatch ms", "direct ms", "ratio", "peak / size");
  for (const std::size_t mib : {1, 10, 64}) {
    const std::size_t size = mib << 20;
    const std::string name = "Bench " + std::to_string(mib);
    const std::string text = "{\"t\":\"" + std::string(size - 8, 'x') + "\"}";
    shell::Request request;
    request.command = "save_project";
    request.args = {{"name", name}, {"contents", text}};
    request.args_text = request.args.dump();  // the bridge holds both, as here

    std::string failure;
    auto save = [&] {
      request.reply = std::make_shared<shell::Reply>([&](std::string envelope) {
        if (envelope.find("\"ok\":true") == std::string::npos) failure = envelope;
      });
      lib::dispatch_command(app, request);
    };
    save();
    save();  // the first earlier version is made here, outside the timing
    const int runs = mib == 64 ? 7 : 21;
    std::vector<double> via_dispatch, direct;
    double peak = 0;
    auto run_direct = [&] {
      const auto t = Clock::now();
      if (!direct_save(floor_dir, name, text, key->bytes.data())) failure = "direct save failed";
      direct.push_back(ms_since(t));
    };
    run_direct();
    direct.clear();
    // Taken in turns, each side first every other time, so that both meet the same disk.
    for (int i = 0; i < runs; ++i) {
      if (i % 2) run_direct();
      const auto t = Clock::now();
      save();
      via_dispatch.push_back(ms_since(t));
      if (i % 2 == 0) run_direct();
    }
    // Memory apart from the timing: giving memory back costs the next save its page faults.
    reset_peak();
    const long long before = status_bytes("VmRSS");
    save();
    peak = double(status_bytes("VmHWM") - before);
    if (!failure.empty()) {
      std::printf("%5zu MiB  failed: %s\n", mib, failure.c_str());
      continue;
    }
    const double d = median(via_dispatch), f = median(direct);
    std::printf("%5zu MiB %12.1f %12.1f %7.2f %14.2f\n", mib, d, f, d / f, peak / double(size));
  }
  std::vector<double> key_reads;
  for (int i = 0; i < 21; ++i) {
    const auto t = Clock::now();
    lib::file_key(lib::StorageEnv::system());
    key_reads.push_back(ms_since(t));
  }
  std::printf("the file key, read from the keychain on every save: %.1f ms (median)\n", median(key_reads));
  std::printf("targets: ratio at most 1.3; peak under 4 times the size (the request itself, held by the\n"
              "caller, is about 2 times the size more)\n");
  fs::remove_all(base);
  return 0;
}
