// The page's side of the game commands and events, and the published build from the web
// API. Outside the desktop launcher each operation takes its browser fallback.
import { answerAs, orAbsent, record } from "../api/answer-shape";
import type { WebApiClient } from "../api/web-api-client";
import type { Bridge, Unlisten } from "../desktop/bridge";
import {
  isRemoteGameVersion,
  type GameDownloadProgress,
  type GameInstallationInfo,
  type GameInstallationValidation,
  type GameProcessStatus,
  type RemoteGameVersion,
} from "./game-types";

export const BROWSER_INSTALLATION_MESSAGE = "Native installation services are available in the desktop launcher.";
export const BROWSER_VALIDATION_MESSAGE = "Installation validation is available in the desktop launcher only.";
export const BROWSER_INSTALL = "Game installation is available in the desktop launcher only.";
export const BROWSER_REPAIR = "Game repair is available in the desktop launcher only.";
export const BROWSER_LAUNCH = "Game launch is available in the desktop launcher only.";
export const FOLDER_DIALOG_TITLE = "Choose Veldrin installation folder";

export interface GameService {
  isDesktop(): boolean;
  fetchLatest(): Promise<RemoteGameVersion | null>;
  detectInstallation(): Promise<GameInstallationInfo>;
  validateInstallation(): Promise<GameInstallationValidation>;
  chooseDirectory(): Promise<string | null>;
  install(installPath: string, game: RemoteGameVersion): Promise<void>;
  repair(game: RemoteGameVersion): Promise<void>;
  launch(): Promise<void>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  cancel(): Promise<void>;
  onProgress(handler: (payload: GameDownloadProgress) => void): Promise<Unlisten>;
  onProcessStatus(handler: (payload: GameProcessStatus) => void): Promise<Unlisten>;
}

// No published build is null; a published one must be whole before it reaches the launcher.
const isVersionAnswer = orAbsent(
  record({
    game: orAbsent(isRemoteGameVersion),
  }),
);

export function createGameService(bridge: Bridge, api: WebApiClient): GameService {
  const desktop = () => bridge.isDesktop();
  const command = async (name: string, args?: Record<string, unknown>, browserFailure?: string) => {
    if (!desktop()) {
      if (browserFailure !== undefined) throw new Error(browserFailure);
      return;
    }
    await bridge.invoke(name, args);
  };
  return {
    isDesktop: desktop,
    fetchLatest: async () => answerAs(await api.get("/api/game/version"), isVersionAnswer)?.game ?? null,
    detectInstallation: async () =>
      desktop()
        ? bridge.invoke<GameInstallationInfo>("get_game_installation")
        : {
            state: "NOT_INSTALLED",
            installPath: null,
            installedVersion: null,
            executablePath: null,
            requiredBytes: null,
            availableBytes: null,
            message: BROWSER_INSTALLATION_MESSAGE,
          },
    validateInstallation: async () =>
      desktop()
        ? bridge.invoke<GameInstallationValidation>("validate_game_installation")
        : { state: "REPAIR_REQUIRED", message: BROWSER_VALIDATION_MESSAGE, installedVersion: null },
    chooseDirectory: async () => {
      if (!desktop()) return null;
      const chosen = await bridge.invoke<unknown>("plugin:dialog|open", {
        options: { directory: true, multiple: false, title: FOLDER_DIALOG_TITLE },
      });
      return typeof chosen === "string" ? chosen : null;
    },
    install: (installPath, game) => command("start_game_install", { installPath, game }, BROWSER_INSTALL),
    repair: (game) => command("start_game_repair", { game }, BROWSER_REPAIR),
    launch: () => command("launch_game", undefined, BROWSER_LAUNCH),
    pause: () => command("pause_game_download"),
    resume: () => command("resume_game_download"),
    cancel: () => command("cancel_game_download"),
    onProgress: (handler) => bridge.listen("game-download-progress", handler),
    onProcessStatus: (handler) => bridge.listen("game-process-status", handler),
  };
}
