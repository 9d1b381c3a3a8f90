#pragma once
// The one result type of the launcher: a value, or the fixed English sentence that the
// user sees. Shaped like std::expected so it can be swapped for it with C++23.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace veldrin {

// The failure side of a Result: one user-facing sentence.
struct Unexpected {
  std::string sentence;
};

inline Unexpected fail(std::string sentence) { return Unexpected{std::move(sentence)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected failure) : state_(std::in_place_index<1>, std::move(failure.sentence)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const& { return std::get<1>(state_); }
  std::string&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, std::string> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Unexpected failure) : failed_(true), sentence_(std::move(failure.sentence)) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(!failed_); }
  const std::string& error() const& { return sentence_; }
  std::string&& error() && { return std::move(sentence_); }

 private:
  bool failed_ = false;
  std::string sentence_;
};

// Success without a value.
using Status = Result<void>;
inline Status ok() { return {}; }

}  // namespace veldrin
