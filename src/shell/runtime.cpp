#include "shell/runtime.hpp"

#include <boost/asio/post.hpp>

namespace shell {

Runtime::Runtime(unsigned async_threads)
    : io_work_(boost::asio::make_work_guard(io_)), commands_work_(boost::asio::make_work_guard(commands_)) {
  for (unsigned i = 0; i < async_threads; ++i) threads_.emplace_back([this] { io_.run(); });
  command_thread_ = std::thread([this] { commands_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::post_command(std::function<void()> job) { boost::asio::post(commands_, std::move(job)); }

void Runtime::stop() {
  commands_work_.reset();
  io_work_.reset();
  commands_.stop();
  io_.stop();
  if (command_thread_.joinable()) command_thread_.join();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace shell
