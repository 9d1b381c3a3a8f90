#pragma once
// Flag access under a component's one mutex. A lock that cannot be taken answers the
// component's "... is unavailable." sentence instead of a value.

#include <mutex>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "common/result.h"

namespace veldrin {

template <class F>
auto with_lock(std::mutex& mutex, const char* unavailable, F&& read_or_write)
    -> Result<std::invoke_result_t<F>> {
  using Value = std::invoke_result_t<F>;
  std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error&) {
    return fail(unavailable);
  }
  if constexpr (std::is_void_v<Value>) {
    std::forward<F>(read_or_write)();
    return ok();
  } else {
    return std::forward<F>(read_or_write)();
  }
}

// Sets flag when it is clear, so one job at a time holds it: true when this call set it,
// false when it was set already.
inline Result<bool> claim_flag(std::mutex& mutex, bool& flag, const char* unavailable) {
  return with_lock(mutex, unavailable, [&] {
    if (flag) return false;
    flag = true;
    return true;
  });
}

}  // namespace veldrin
