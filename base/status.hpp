#pragma once

#include <optional>
#include <string>
#include <utility>

namespace base {

// The outcome of an operation that can fail: success, or a failure with a message text.
class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Failure(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

// A value, or the failure that kept an operation from giving one.
template <typename Value>
class StatusOr {
 public:
  StatusOr(Value value) : value_(std::move(value)) {}
  // `failure` must be a failure.
  StatusOr(Status failure) : status_(std::move(failure)) {}

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // Only when ok().
  const Value& value() const& { return *value_; }
  Value& value() & { return *value_; }
  Value&& value() && { return std::move(*value_); }

 private:
  Status status_ = Status::Ok();
  std::optional<Value> value_;
};

}  // namespace base
