// What the host's commands receive of the running application: folders, shared state, the runtime,
// events and dialogs. Every member is a seam that tests and the host harness fill in.
#pragma once

#include <boost/asio/io_context.hpp>

#include "shell/context.hpp"
#include "shell/dialog.hpp"
#include "shell/events.hpp"
#include "shell/paths.hpp"
#include "shell/state_store.hpp"

namespace shell {

struct AppHandle {
  const Context* context = nullptr;
  PathResolver paths;
  StateStore* state = nullptr;
  boost::asio::io_context* io = nullptr;
  EventSink* events = nullptr;
  DialogService* dialog = nullptr;
};

}  // namespace shell
