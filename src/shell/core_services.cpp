#include "shell/core_services.hpp"

namespace shell {

namespace {

class NamedService : public Service {
 public:
  explicit NamedService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool handle(const std::string&, const nlohmann::json&, Reply&) override { return false; }

 private:
  std::string name_;
};

class UpdaterService : public NamedService {
 public:
  explicit UpdaterService(nlohmann::json settings) : NamedService("updater"), settings_(std::move(settings)) {}

 private:
  nlohmann::json settings_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<NamedService>("fs"); }
std::unique_ptr<Service> make_updater_service(const nlohmann::json& settings) {
  return std::make_unique<UpdaterService>(settings);
}

}  // namespace shell
