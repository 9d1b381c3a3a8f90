#include "updater/update_commands.h"

#include <utility>
#include <vector>

#include "common/locked.h"
#include "host/tasks.h"
#include "updater/update_check.h"

namespace veldrin::updater {

namespace {

// Hands the outcome to every caller of the check that ended. The list is emptied under the
// lock and answered outside it, so a call arriving from here on starts a check of its own.
void answer_check_callers(LauncherUpdater& updater, const Result<LauncherUpdateCheck>& outcome) {
  std::vector<CheckReply> replies;
  (void)with_lock(updater.mutex, kLauncherUpdaterUnavailable,
                  [&] { replies.swap(updater.check_replies); });
  for (const CheckReply& reply : replies) reply(outcome);
}

}  // namespace

void start_update_check(const std::shared_ptr<LauncherUpdater>& updater, CheckReply reply) {
  start_update_check(updater, std::move(reply), default_updater_dependencies());
}

void start_update_check(const std::shared_ptr<LauncherUpdater>& updater, CheckReply reply,
                        const UpdaterDependencies& dependencies) {
  // The reply is moved into the list only once the lock is held.
  Result<bool> first = with_lock(updater->mutex, kLauncherUpdaterUnavailable, [&] {
    updater->check_replies.push_back(std::move(reply));
    return updater->check_replies.size() == 1;
  });
  if (!first) return reply(fail(first.error()));
  if (!*first) return;  // the check under way answers this caller too

  bool started = host::try_spawn_task([updater, dependencies] {
    answer_check_callers(*updater, check_launcher_update(dependencies));
  });
  if (!started) answer_check_callers(*updater, fail(kCheckFailedSentence));
}

void start_update_install(host::AppHandle& app, const std::shared_ptr<LauncherUpdater>& updater,
                          InstallReply reply) {
  start_update_install(app, updater, std::move(reply), default_updater_dependencies());
}

void start_update_install(host::AppHandle& app, const std::shared_ptr<LauncherUpdater>& updater,
                          InstallReply reply, const UpdaterDependencies& dependencies) {
  if (Status begun = begin_update_install(app, *updater); !begun) return reply(begun);
  bool started = host::try_spawn_task([&app, updater, reply, dependencies] {
    reply(finish_update_install(app, *updater, dependencies));
  });
  if (!started) reply(update_install_failed(app, *updater, kServiceUnavailable));
}

}  // namespace veldrin::updater
