#pragma once
// The two update commands as the page calls them. At most one check and one install run at a
// time, each on a background task of its own that answers its callers, so a flood of calls
// costs no thread and no wait per call. A task that cannot be started fails only the calls
// that needed it; the launcher keeps running.

#include <functional>
#include <memory>

#include "common/result.h"
#include "host/app_handle.h"
#include "updater/launcher_updater.h"
#include "updater/updater_dependencies.h"

namespace veldrin::updater {

using InstallReply = std::function<void(const Status&)>;

// Any thread; returns at once. A caller that arrives while a check runs shares its outcome;
// otherwise a check (check_launcher_update) starts on a task. Each reply is called once: on
// the task when the check ends, or at once with "Unable to check for launcher updates." when
// the task cannot be started, or with "Launcher updater is unavailable." when the updater's
// lock cannot be taken.
void start_update_check(const std::shared_ptr<LauncherUpdater>& updater, CheckReply reply);
void start_update_check(const std::shared_ptr<LauncherUpdater>& updater, CheckReply reply,
                        const UpdaterDependencies& dependencies);

// Any thread; returns at once. The install's refusals (another install under way among them)
// are replied at once, with no event and nothing changed. Otherwise the install runs on a
// task, which replies with its failure, or with success once the installer has started and
// the launcher is asked to exit. A task that cannot be started takes the install's failure
// path with "Launcher update service is unavailable.", replied at once.
void start_update_install(host::AppHandle& app, const std::shared_ptr<LauncherUpdater>& updater,
                          InstallReply reply);
void start_update_install(host::AppHandle& app, const std::shared_ptr<LauncherUpdater>& updater,
                          InstallReply reply, const UpdaterDependencies& dependencies);

}  // namespace veldrin::updater
