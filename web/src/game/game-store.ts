// The game view's state: the published build, the installation and its health, and the
// progress of an operation, following the two native events for the page's life.
import { messageOf } from "../api/api-error";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { commandFailure } from "../desktop/command-failure";
import { coalesce } from "../stores/coalesce";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { Timers } from "../timers";
import type { GameService } from "./game-service";
import { FINAL_STATES } from "./game-rules";
import type {
  GameDownloadProgress,
  GameInstallationInfo,
  GameInstallationValidation,
  GameProcessStatus,
  RemoteGameVersion,
} from "./game-types";

export interface GameState {
  game: RemoteGameVersion | null;
  installation: GameInstallationInfo | null;
  health: GameInstallationValidation | null;
  progress: GameDownloadProgress | null;
  error: string | null;
  loading: boolean;
  launching: boolean;
  validating: boolean;
  initialized: boolean;
  // The last repair could not start; the page then also offers a fresh install.
  repairRefused: boolean;
  // The folder chosen for the install that was started last; the page shows it while that
  // install runs, before any record names it.
  installTarget: string | null;
  initialize(): Promise<void>;
  chooseAndInstall(): Promise<void>;
  validate(): Promise<void>;
  repair(): Promise<void>;
  launch(): Promise<void>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  cancel(): Promise<void>;
}

export const NO_BUILD = "A published game build is not currently available.";
export const PROCESS_ENDED = "The game process ended unexpectedly.";
// Reports can come far faster than anyone reads them; within one state the page shows the
// newest at most this often. Each draw is a frame of the web engine (several milliseconds of
// its CPU under software drawing); five a second still reads as steady progress.
export const PROGRESS_DRAW_MS = 200;

export interface GameStoreDeps {
  service: GameService;
  tracker: AnalyticsTracker;
  apiConfigured: boolean;
  timers: Timers;
}

function preset(operation: "INSTALL" | "REPAIR", game: RemoteGameVersion): GameDownloadProgress {
  return {
    operation,
    state: "DOWNLOADING",
    bytesDownloaded: 0,
    totalBytes: game.size,
    bytesPerSecond: 0,
    etaSeconds: null,
    message: operation === "INSTALL" ? "Preparing secure download…" : "Preparing verified repair…",
    error: null,
  };
}

export function createGameStore({ service, tracker, apiConfigured, timers }: GameStoreDeps): PageStore<GameState> {
  let subscribed = false;
  let lastProgressKey: string | null = null;

  return createPageStore<GameState>((update, read) => {
    const version = () => read().game?.version ?? "unknown";
    const withState = (state: string) => {
      const installation = read().installation;
      return installation === null ? null : { ...installation, state };
    };

    // Answers asked for after a final payload arrived are newer than that payload. When they
    // contradict it, the kept payload no longer speaks for the installation, whose own state
    // shows from now on: a READY payload whose installation is no longer healthy (BROKEN), or
    // a failed or cancelled operation that left a ready and healthy installation behind (READY,
    // to play, verify or repair again; a failure's sentence stays as the page's error). The same
    // answers asked for before the payload say nothing about it.
    const answered = (
      asked: GameDownloadProgress | null,
      installation: GameInstallationInfo,
      health: GameInstallationValidation,
    ): Partial<GameState> => {
      const kept = read().progress;
      if (kept === null || kept !== asked) return { installation, health };
      const healthy = health.state === "HEALTHY";
      const superseded =
        kept.state === "READY"
          ? !healthy
          : (kept.state === "FAILED" || kept.state === "CANCELLED") && healthy && installation.state === "READY";
      return superseded ? { installation, health, progress: null } : { installation, health };
    };

    const requery = async () => {
      const asked = read().progress;
      try {
        const [installation, health] = await Promise.all([
          service.detectInstallation(),
          service.validateInstallation(),
        ]);
        update(answered(asked, installation, health));
      } catch {
        // The next event or a new visit asks again.
      }
    };

    // A new state (and so a final one) is drawn at once, so every state the operation passes
    // through is shown; within one state only the newest figures, at most every interval.
    const stateKey = (payload: GameDownloadProgress) => `${payload.operation}:${payload.state}`;
    let drawnKey: string | null = null;
    const draw = coalesce(
      (payload: GameDownloadProgress) => {
        drawnKey = stateKey(payload);
        update({ progress: payload, error: payload.error ?? null, installation: withState(payload.state) });
      },
      PROGRESS_DRAW_MS,
      (payload) => FINAL_STATES.has(payload.state) || stateKey(payload) !== drawnKey,
      timers,
    );

    // Every report counts for the events and the re-query; only the drawing is thinned.
    const onProgress = (payload: GameDownloadProgress) => {
      draw(payload);
      const key = stateKey(payload);
      if (key !== lastProgressKey) {
        lastProgressKey = key;
        if (payload.state === "DOWNLOADING") tracker.download("DOWNLOAD_STARTED", version());
        else if (payload.state === "PAUSED") tracker.download("DOWNLOAD_PAUSED", version());
        else if (payload.state === "READY") tracker.download("DOWNLOAD_COMPLETED", version());
        else if (payload.state === "FAILED") tracker.download("DOWNLOAD_FAILED", version(), "DOWNLOAD_FAILED");
      }
      if (!FINAL_STATES.has(payload.state)) return;
      const ok = payload.state === "READY";
      if (payload.operation === "REPAIR") tracker.repairFinished(version(), ok);
      else if (payload.state === "CANCELLED") tracker.operationCancelled();
      else tracker.gameInstallFinished(version(), ok);
      void requery();
    };

    const onStatus = (payload: GameProcessStatus) => {
      if (payload.state === "STARTED") {
        tracker.gameStarted(payload.gameVersion);
        update({ launching: false, error: null, installation: withState("PLAYING") });
      } else if (payload.state === "EXITED") {
        tracker.gameExited(payload.gameVersion);
        update({ launching: false, installation: withState("READY") });
      } else {
        tracker.error("GAME_LAUNCH", "GAME_PROCESS_FAILED", payload.gameVersion);
        update({ launching: false, error: payload.error ?? PROCESS_ENDED, installation: withState("READY") });
      }
    };

    // Runs the command; a failure shows its message or the fallback text.
    const attempt = async (work: () => Promise<void>, fallback: string) => {
      try {
        await work();
        return true;
      } catch (error) {
        update({ error: commandFailure(error, fallback) });
        return false;
      }
    };

    return {
      game: null,
      installation: null,
      health: null,
      progress: null,
      error: null,
      loading: false,
      launching: false,
      validating: false,
      initialized: false,
      repairRefused: false,
      installTarget: null,

      initialize: async () => {
        if (read().initialized) return;
        update({ loading: true, error: null });
        try {
          const installation = await service.detectInstallation();
          const game = apiConfigured ? await service.fetchLatest() : null;
          const health = installation.state !== "NOT_INSTALLED" ? await service.validateInstallation() : null;
          if (service.isDesktop() && !subscribed) {
            subscribed = true;
            await service.onProgress(onProgress);
            await service.onProcessStatus(onStatus);
          }
          update({ game, installation, health, loading: false, initialized: true });
        } catch (error) {
          update({ loading: false, initialized: true, error: messageOf(error, "Unable to check the game service.") });
        }
      },

      chooseAndInstall: async () => {
        const game = read().game;
        if (game === null) {
          update({ error: NO_BUILD });
          return;
        }
        const before = read().progress;
        const failed = (error: unknown) => {
          tracker.gameInstallFinished(game.version, false);
          tracker.error("GAME_INSTALL", "INSTALL_START_FAILED", game.version);
          update({ error: commandFailure(error, "Unable to start the installation."), progress: before });
        };
        let path: string | null;
        try {
          path = await service.chooseDirectory();
        } catch (error) {
          failed(error);
          return;
        }
        if (path === null) return;
        tracker.gameInstallStarted(game.version);
        update({ error: null, progress: preset("INSTALL", game), installTarget: path });
        try {
          await service.install(path, game);
          update({ repairRefused: false });
        } catch (error) {
          failed(error);
        }
      },

      repair: async () => {
        const game = read().game;
        if (game === null) {
          update({ error: NO_BUILD });
          return;
        }
        const before = read().progress;
        tracker.repairStarted(game.version);
        update({ error: null, progress: preset("REPAIR", game) });
        try {
          await service.repair(game);
          update({ repairRefused: false });
        } catch (error) {
          tracker.repairFinished(game.version, false);
          tracker.error("GAME_REPAIR", "REPAIR_START_FAILED", game.version);
          update({ error: commandFailure(error, "Unable to start repair."), progress: before, repairRefused: true });
        }
      },

      validate: async () => {
        update({ validating: true, error: null });
        const asked = read().progress;
        try {
          const health = await service.validateInstallation();
          const installation = await service.detectInstallation();
          update({ ...answered(asked, installation, health), validating: false });
        } catch (error) {
          update({ validating: false, error: commandFailure(error, "Unable to validate the installation.") });
        }
      },

      launch: async () => {
        if (read().installation?.state !== "READY") return;
        tracker.playRequested();
        update({ launching: true, error: null });
        try {
          await service.launch();
        } catch (error) {
          tracker.error("GAME_LAUNCH", "GAME_LAUNCH_FAILED", read().game?.version);
          update({ launching: false, error: commandFailure(error, "Veldrin could not be started.") });
        }
      },

      pause: async () => {
        if (await attempt(service.pause, "Unable to pause download.")) tracker.download("DOWNLOAD_PAUSED", version());
      },
      resume: async () => {
        if (await attempt(service.resume, "Unable to resume download."))
          tracker.download("DOWNLOAD_RESUMED", version());
      },
      cancel: async () => {
        await attempt(service.cancel, "Unable to cancel download.");
      },
    };
  });
}
