// The page's side of the launcher's own update commands and their progress event.
import type { Bridge, Unlisten } from "../desktop/bridge";

export interface LauncherUpdateCheck {
  state: "CURRENT" | "AVAILABLE";
  currentVersion: string;
  availableVersion: string | null;
  message: string;
}

export interface LauncherUpdateProgress {
  state: string;
  downloadedBytes: number;
  totalBytes: number | null;
  message: string;
  error: string | null;
}

export const BROWSER_UPDATES = "Launcher updates are available in the desktop launcher only.";

export interface LauncherUpdateService {
  check(): Promise<LauncherUpdateCheck>;
  install(): Promise<void>;
  onProgress(handler: (payload: LauncherUpdateProgress) => void): Promise<Unlisten | undefined>;
}

export function createLauncherUpdateService(bridge: Bridge): LauncherUpdateService {
  return {
    check: async () => {
      if (!bridge.isDesktop()) throw new Error(BROWSER_UPDATES);
      return bridge.invoke<LauncherUpdateCheck>("check_launcher_update");
    },
    install: async () => {
      if (!bridge.isDesktop()) throw new Error(BROWSER_UPDATES);
      await bridge.invoke("install_launcher_update");
    },
    onProgress: async (handler) =>
      bridge.isDesktop() ? bridge.listen("launcher-update-progress", handler) : undefined,
  };
}
