// What the launcher update section keeps while it is shown; a new section starts afresh.
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { commandFailure } from "../desktop/command-failure";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { LauncherUpdateCheck, LauncherUpdateProgress, LauncherUpdateService } from "./launcher-update-service";

export interface LauncherUpdateState {
  currentVersion: string;
  answer: LauncherUpdateCheck | null;
  progress: LauncherUpdateProgress | null;
  checking: boolean;
  installing: boolean;
  error: string | null;
  receive(payload: LauncherUpdateProgress): void;
  check(): Promise<void>;
  install(): Promise<void>;
}

export function createLauncherUpdateStore(
  service: LauncherUpdateService,
  tracker: AnalyticsTracker,
  launcherVersion: string,
): PageStore<LauncherUpdateState> {
  return createPageStore<LauncherUpdateState>((update) => ({
    currentVersion: launcherVersion,
    answer: null,
    progress: null,
    checking: false,
    installing: false,
    error: null,

    receive: (payload) => {
      update({ progress: payload, installing: payload.state !== "FAILED" });
      if (payload.error) update({ error: payload.error });
    },

    check: async () => {
      update({ checking: true, error: null, progress: null });
      try {
        const answer = await service.check();
        update({ currentVersion: answer.currentVersion, answer });
        if (answer.state === "AVAILABLE") tracker.launcherUpdateAvailable();
      } catch (error) {
        tracker.error("LAUNCHER_UPDATE", "UPDATE_CHECK_FAILED");
        update({ error: commandFailure(error, "Unable to check for updates.") });
      }
      update({ checking: false });
    },

    install: async () => {
      update({ installing: true, error: null });
      tracker.track("UPDATE_BUTTON_CLICKED");
      tracker.launcherUpdateStarted();
      try {
        await service.install();
        // The launcher is about to end for the installer; nothing more to show.
        tracker.launcherUpdateCompleted();
      } catch (error) {
        tracker.launcherUpdateFailed();
        tracker.error("LAUNCHER_UPDATE", "UPDATE_INSTALL_FAILED");
        update({ installing: false, error: commandFailure(error, "Unable to install the update.") });
      }
    },
  }));
}
