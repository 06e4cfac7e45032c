/*
 * Runs three separate Asio queues, where a work guard keeps each run() from returning while its
 * queue is empty. Jobs for commands and inbound messages stay in order because one thread serves
 * each queue, while io_ may have several.
 */
#include "shell/runtime.hpp"

#include <boost/asio/post.hpp>

namespace shell {

Runtime::Runtime(unsigned async_threads)
    : io_work_(boost::asio::make_work_guard(io_)),
      commands_work_(boost::asio::make_work_guard(commands_)),
      inbound_work_(boost::asio::make_work_guard(inbound_)) {
  for (unsigned i = 0; i < async_threads; ++i) threads_.emplace_back([this] { io_.run(); });
  command_thread_ = std::thread([this] { commands_.run(); });
  inbound_thread_ = std::thread([this] { inbound_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::post_command(std::function<void()> job) { boost::asio::post(commands_, std::move(job)); }

void Runtime::post_inbound(std::function<void()> job) { boost::asio::post(inbound_, std::move(job)); }

// Jobs still queued are dropped, not finished. Must not be called from a job on these threads,
// since a thread can't join itself.
void Runtime::stop() {
  inbound_work_.reset();
  commands_work_.reset();
  io_work_.reset();
  inbound_.stop();
  commands_.stop();
  io_.stop();
  if (inbound_thread_.joinable()) inbound_thread_.join();
  if (command_thread_.joinable()) command_thread_.join();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace shell
