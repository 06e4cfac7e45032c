// The dialog service as product code sees it; tests put a scripted one in its place.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace shell {

struct FolderPick {
  bool cancelled = false;
  std::optional<std::string> path;  // empty when the pick was not a local folder
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows a folder picker with the title; done runs once, on any thread.
  virtual void pick_folder(const std::string& title, std::function<void(FolderPick)> done) = 0;
};

}  // namespace shell
