/*
 * Provides the updater's check and install commands, and a file system service that answers no
 * command. A command becomes a job on a detached thread, which shares ownership of the updater
 * state and of the reply until it is done. A mutex lets one job through at a time. What a check
 * finds is kept in pending_, so a following install can use it without asking the server again.
 */
#include "shell/core_services.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/restart.hpp"
#include "shell/updater.hpp"

namespace shell {

namespace {

// Holds a place under a name: handle() refuses each command.
class NamedService : public Service {
 public:
  explicit NamedService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool handle(const std::string&, const nlohmann::json&, Reply&) override { return false; }

 private:
  std::string name_;
};

// Accepts a string or a list that starts with one: ["a", "b"] gives "a". A missing key or any
// other shape gives an empty string.
std::string setting_text(const nlohmann::json& settings, const char* key) {
  const auto it = settings.find(key);
  if (it == settings.end()) return {};
  if (it->is_string()) return *it;
  if (it->is_array() && !it->empty() && it->front().is_string()) return it->front();
  return {};
}

#ifdef FRAMEWICK_TEST_HOOKS
void test_override(std::string& value, const char* variable) {
  if (const char* v = std::getenv(variable); v && *v) value = v;
}
#endif

UpdaterSettings updater_settings(const nlohmann::json& settings, const std::string& version) {
  UpdaterSettings s;
  s.endpoint = setting_text(settings, "endpoints");
  s.public_key = setting_text(settings, "pubkey");
  s.current_version = version;
  s.install_path = installed_binary();
#ifdef FRAMEWICK_TEST_HOOKS
  test_override(s.endpoint, "FRAMEWICK_TEST_UPDATER_ENDPOINT");
  test_override(s.public_key, "FRAMEWICK_TEST_UPDATER_PUBKEY");
  test_override(s.current_version, "FRAMEWICK_TEST_UPDATER_VERSION");
  if (const char* lists = std::getenv("FRAMEWICK_TEST_UPDATER_PACKAGE_LISTS"); lists && *lists)
    s.package_lists = {lists};
#endif
  return s;
}

// The updater's jobs: one at a time, each on a thread of its own so the page's calls never wait on the
// server. A job holds the state it needs, so it may outlive the service.
class UpdaterJobs {
 public:
  explicit UpdaterJobs(UpdaterSettings settings) : updater_(std::move(settings)) {}

  void run(const std::string& command, Reply& reply) {
    // Held for the whole job, server traffic included: a second job waits here, and pending_ is
    // used only under this lock.
    std::lock_guard lock(busy_);
    // Anything but "check" installs, so the caller must have filtered the commands first, as
    // UpdaterService::handle does.
    if (command == "check") check(reply);
    else install(reply);
  }

 private:
  void check(Reply& reply) {
    auto result = updater_.check();
    // An error leaves pending_ as it was, so a version found earlier can still be installed; only
    // a clear "no update" empties it.
    if (auto* error = std::get_if<UpdateError>(&result)) {
      reply.reject(error->message);
      return;
    }
    if (std::holds_alternative<NoUpdate>(result)) {
      pending_.reset();
      reply.resolve(nullptr);
      return;
    }
    pending_ = std::get<UpdateManifest>(result);
    reply.resolve({{"version", pending_->version}, {"notes", pending_->notes}, {"date", pending_->date}});
  }

  void install(Reply& reply) {
    // An install without a found version does its own check first. Here "no update" is a
    // rejection, while for check() it is a normal null answer.
    if (!pending_) {
      auto result = updater_.check();
      if (auto* error = std::get_if<UpdateError>(&result)) {
        reply.reject(error->message);
        return;
      }
      if (std::holds_alternative<NoUpdate>(result)) {
        reply.reject("There is no newer version to install");
        return;
      }
      pending_ = std::get<UpdateManifest>(result);
    }
    // On failure pending_ is kept, so the next install tries the same version again without a new
    // check.
    if (auto error = updater_.install(*pending_)) {
      reply.reject(*error);
      return;
    }
    pending_.reset();
    reply.resolve(nullptr);
  }

  Updater updater_;
  std::mutex busy_;
  std::optional<UpdateManifest> pending_;
};

class UpdaterService : public Service {
 public:
  explicit UpdaterService(UpdaterSettings settings) : jobs_(std::make_shared<UpdaterJobs>(std::move(settings))) {}
  std::string name() const override { return "updater"; }

  bool handle(const std::string& command, const nlohmann::json&, Reply& reply) override {
    if (command != "check" && command != "download_and_install") return false;
    // The shell holds its replies in shared pointers; a reply held any other way is answered here.
    if (auto kept = reply.weak_from_this().lock()) {
      // kept keeps the reply alive until the job has answered, and the copied jobs pointer does
      // the same for the updater if the service goes first.
      std::thread([jobs = jobs_, command, kept] { jobs->run(command, *kept); }).detach();
    } else {
      // Runs on the calling thread, which waits for the whole job, since nothing here could keep
      // this reply alive for another thread.
      jobs_->run(command, reply);
    }
    return true;
  }

 private:
  std::shared_ptr<UpdaterJobs> jobs_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<NamedService>("fs"); }
std::unique_ptr<Service> make_updater_service(const nlohmann::json& settings, const std::string& version) {
  return std::make_unique<UpdaterService>(updater_settings(settings, version));
}

}  // namespace shell
