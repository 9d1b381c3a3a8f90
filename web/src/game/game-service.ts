// The page's wrapper of the native installation commands. Outside the desktop launcher
// nothing is installed.
import type { Bridge } from "../desktop/bridge";

export type InstallationState = "NOT_INSTALLED" | "READY" | "BROKEN";

export interface GameInstallationInfo {
  state: InstallationState;
  installPath: string | null;
  installedVersion: string | null;
  executablePath: string | null;
  requiredBytes: number | null;
  availableBytes: number | null;
  message: string | null;
}

export const BROWSER_INSTALLATION: GameInstallationInfo = {
  state: "NOT_INSTALLED",
  installPath: null,
  installedVersion: null,
  executablePath: null,
  requiredBytes: null,
  availableBytes: null,
  message: null,
};

export interface GameService {
  getInstallation(): Promise<GameInstallationInfo>;
}

export function createGameService(bridge: Bridge): GameService {
  return {
    getInstallation: async () =>
      bridge.isDesktop()
        ? bridge.invoke<GameInstallationInfo>("get_game_installation")
        : { ...BROWSER_INSTALLATION },
  };
}
