#pragma once
// An installer start that records each launch instead of running it.

#include <mutex>
#include <vector>

#include "common/result.h"
#include "platform/installer_start.h"

namespace veldrin::testing {

// Answers each launch with success, or with kInstallerNotStarted once `succeed` is false.
// Read `launches` only after the starts have returned.
struct RecordingInstallerStart : platform::InstallerStart {
  std::mutex mutex;
  std::vector<platform::InstallerLaunch> launches;
  bool succeed = true;
  Status start(const platform::InstallerLaunch& launch) override {
    std::lock_guard lock(mutex);
    launches.push_back(launch);
    if (!succeed) return fail(platform::kInstallerNotStarted);
    return ok();
  }
};

}  // namespace veldrin::testing
