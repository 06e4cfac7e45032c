// A value, or the one sentence that says why there is none.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lib {

// Either the value or the error sentence is set: ok leaves the sentence empty, fail leaves the
// value empty, and the private constructor bars other mixes. Test the bool first, since * and ->
// on a failed Result are undefined behaviour.
template <class T>
class Result {
 public:
  static Result ok(T value) { return Result(std::move(value), {}); }
  static Result fail(std::string sentence) { return Result(std::nullopt, std::move(sentence)); }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::string error_;
};

}  // namespace lib
