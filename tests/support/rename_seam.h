#pragma once
// A file system that refuses rename's no-replace flag, as NFS, 9p and FUSE without rename2
// do. The library wraps renameat2 at link time (-Wl,--wrap=renameat2), so every rename of the
// test program, the launcher's own included, goes through it.

#include <functional>

namespace veldrin::testing {

// While one lives, renameat2 with RENAME_NOREPLACE fails with EINVAL and does nothing; other
// calls reach the system. Any thread may rename meanwhile.
class NoReplaceFlagRefused {
 public:
  NoReplaceFlagRefused();
  ~NoReplaceFlagRefused();
  NoReplaceFlagRefused(const NoReplaceFlagRefused&) = delete;
  NoReplaceFlagRefused& operator=(const NoReplaceFlagRefused&) = delete;

  // How many calls were refused since this one was made.
  int refused_calls() const;
};

// Called after each rename that succeeded, on the renaming thread, with the destination name
// as it was passed; a test sets it in a child process to end that process at a chosen rename.
inline void (*after_rename_hook)(const char* to) = nullptr;

// Runs check twice, each time inside a trace that names the case: as the system renames
// (check gets null), then with the flag refused (check gets the refusing object).
void for_both_rename_behaviours(const std::function<void(const NoReplaceFlagRefused*)>& check);

}  // namespace veldrin::testing
