/*
 * Defines the link-time wrapper for renameat2 and the scoped switch that makes it refuse
 * RENAME_NOREPLACE. Two process-wide atomics carry the state between the switch object and the
 * wrapper, which any thread may reach.
 */
#include "support/rename_seam.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <optional>

namespace {

std::atomic<bool> refusing{false};
std::atomic<int> refused{0};

}  // namespace

// With --wrap=renameat2 the linker binds this name to the system's renameat2.
extern "C" int __real_renameat2(int from_folder, const char* from, int to_folder, const char* to,
                                unsigned int flags);

extern "C" int __wrap_renameat2(int from_folder, const char* from, int to_folder, const char* to,
                                unsigned int flags) {
  // A refused call returns before the real rename, so nothing moves and the hook does not run.
  if (refusing && (flags & RENAME_NOREPLACE) != 0) {
    ++refused;
    errno = EINVAL;
    return -1;
  }
  int renamed = __real_renameat2(from_folder, from, to_folder, to, flags);
  if (renamed == 0 && veldrin::testing::after_rename_hook != nullptr) {
    veldrin::testing::after_rename_hook(to);
  }
  return renamed;
}

namespace veldrin::testing {

NoReplaceFlagRefused::NoReplaceFlagRefused() {
  // The count is reset before refusing starts, so refused_calls covers only this object's
  // lifetime.
  refused = 0;
  refusing = true;
}

NoReplaceFlagRefused::~NoReplaceFlagRefused() { refusing = false; }

int NoReplaceFlagRefused::refused_calls() const { return refused; }

void for_both_rename_behaviours(const std::function<void(const NoReplaceFlagRefused*)>& check) {
  {
    SCOPED_TRACE("no-replace flag honoured");
    check(nullptr);
  }
  // This trace lasts to the end of the function, covering the refusing object until it is
  // destroyed on return.
  SCOPED_TRACE("no-replace flag refused");
  NoReplaceFlagRefused refusing;
  check(&refusing);
}

}  // namespace veldrin::testing
