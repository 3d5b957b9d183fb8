#pragma once
// Errors in the font platform are values: a Result holds either what was asked
// for or one sentence that says what is wrong ("the WOFF2 data is truncated").
// Nothing here throws across the API, and the window adds which file it was.

#include <optional>
#include <string>
#include <utility>

namespace glyphkiln {

// The failing side of a Result, spelled at the return site as
// `return Failure{"the file is empty"};`.
struct Failure {
  std::string reason;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                    // NOLINT: implicit by design
  Result(Failure failure) : reason_(std::move(failure.reason)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const T& operator*() const& { return *value_; }

  // Empty when ok().
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};

// For operations that produce nothing but can fail.
struct Done {};
using Status = Result<Done>;

}  // namespace glyphkiln
