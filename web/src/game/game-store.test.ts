import { describe, expect, it, vi } from "vitest";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import type { GameService } from "./game-service";
import { createGameStore, NO_BUILD, PROCESS_ENDED } from "./game-store";
import type { GameDownloadProgress, GameProcessStatus, RemoteGameVersion } from "./game-types";

const build: RemoteGameVersion = {
  version: "1.4.2",
  downloadUrl: "https://files.veldrin.test/veldrin-1.4.2.zip",
  size: 2_000_000,
  sha256: "b".repeat(64),
  executable: "veldrin/veldrin",
};
const installed = (state = "READY") => ({
  state,
  installPath: "/games/veldrin",
  installedVersion: "1.4.2",
  executablePath: "/games/veldrin/veldrin/veldrin",
  requiredBytes: null,
  availableBytes: 5_000_000_000,
  message: null,
});
const payload = (operation: "INSTALL" | "REPAIR", state: string, extra: Partial<GameDownloadProgress> = {}): GameDownloadProgress => ({
  operation,
  state,
  bytesDownloaded: 0,
  totalBytes: build.size,
  bytesPerSecond: 0,
  etaSeconds: null,
  message: null,
  error: null,
  ...extra,
});

// The tracker's calls, in order, as "name args…".
function recordingTracker(calls: string[]): AnalyticsTracker {
  return new Proxy({} as AnalyticsTracker, {
    get: (_target, name) => (...args: unknown[]) => calls.push([String(name), ...args.map(String)].join(" ")),
  });
}

function harness(overrides: Partial<GameService> = {}, apiConfigured = true) {
  const events: string[] = [];
  let onProgress: ((p: GameDownloadProgress) => void) | undefined;
  let onStatus: ((p: GameProcessStatus) => void) | undefined;
  const service: GameService = {
    isDesktop: () => true,
    fetchLatest: vi.fn(async () => build),
    detectInstallation: vi.fn(async () => installed()),
    validateInstallation: vi.fn(async () => ({ state: "HEALTHY" as const, message: null, installedVersion: "1.4.2" })),
    chooseDirectory: vi.fn(async () => "/games/new"),
    install: vi.fn(async () => undefined),
    repair: vi.fn(async () => undefined),
    launch: vi.fn(async () => undefined),
    pause: vi.fn(async () => undefined),
    resume: vi.fn(async () => undefined),
    cancel: vi.fn(async () => undefined),
    onProgress: vi.fn(async (handler) => {
      onProgress = handler;
      return () => undefined;
    }),
    onProcessStatus: vi.fn(async (handler) => {
      onStatus = handler;
      return () => undefined;
    }),
    ...overrides,
  };
  const store = createGameStore({ service, tracker: recordingTracker(events), apiConfigured });
  return {
    store,
    service,
    events,
    progress: (p: GameDownloadProgress) => onProgress!(p),
    status: (p: Partial<GameProcessStatus>) =>
      onStatus!({ state: "STARTED", pid: 42, gameVersion: "1.4.2", exitCode: null, error: null, ...p }),
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("initialize", () => {
  it("asks once, subscribes once per page life, and skips the build without an API", async () => {
    const h = harness({}, false);
    await Promise.all([h.store.getState().initialize(), h.store.getState().initialize()]);
    await h.store.getState().initialize();
    expect(h.service.onProgress).toHaveBeenCalledTimes(1);
    expect(h.service.onProcessStatus).toHaveBeenCalledTimes(1);
    expect(h.service.fetchLatest).not.toHaveBeenCalled();
    expect(h.store.getState()).toMatchObject({ game: null, loading: false, initialized: true, error: null });
  });

  it("a failure shows its text and leaves the events unsubscribed", async () => {
    const h = harness({ detectInstallation: () => Promise.reject("Installation information could not be read.") });
    await h.store.getState().initialize();
    expect(h.store.getState()).toMatchObject({ error: "Unable to check the game service.", installation: null, initialized: true });
    expect(h.service.onProgress).not.toHaveBeenCalled();
  });
});

describe("installing", () => {
  it("a cancelled folder dialog changes nothing", async () => {
    const h = harness({ chooseDirectory: async () => null });
    await h.store.getState().initialize();
    await h.store.getState().chooseAndInstall();
    expect(h.events).toEqual([]);
    expect(h.store.getState()).toMatchObject({ progress: null, error: null });
  });

  it("a refused start shows the fallback text and withdraws the preset", async () => {
    const h = harness({ install: () => Promise.reject("Choose an empty installation folder.") });
    await h.store.getState().initialize();
    h.progress(payload("INSTALL", "CANCELLED"));
    const before = h.store.getState().progress;
    h.events.length = 0;
    await h.store.getState().chooseAndInstall();
    expect(h.store.getState().progress).toBe(before);
    expect(h.store.getState().error).toBe("Unable to start the installation.");
    expect(h.events).toEqual([
      "gameInstallStarted 1.4.2",
      "gameInstallFinished 1.4.2 false",
      "error GAME_INSTALL INSTALL_START_FAILED 1.4.2",
    ]);
  });

  it("follows the payloads, raising one download event per change of key, then asks again", async () => {
    const h = harness();
    await h.store.getState().initialize();
    await h.store.getState().chooseAndInstall();
    expect(h.service.install).toHaveBeenCalledWith("/games/new", build);
    expect(h.store.getState().progress).toMatchObject({ state: "DOWNLOADING", message: "Preparing secure download…", totalBytes: build.size });
    h.store.setState({ error: "an old failure" });
    h.progress(payload("INSTALL", "DOWNLOADING", { bytesDownloaded: 10 }));
    expect(h.store.getState().error).toBeNull();
    h.progress(payload("INSTALL", "DOWNLOADING", { bytesDownloaded: 20 }));
    await h.store.getState().pause();
    h.progress(payload("INSTALL", "PAUSED"));
    await h.store.getState().resume();
    h.progress(payload("INSTALL", "DOWNLOADING"));
    h.progress(payload("INSTALL", "VERIFYING"));
    h.progress(payload("INSTALL", "READY"));
    expect(h.store.getState().installation?.state).toBe("READY");
    await settle();
    expect(h.events).toEqual([
      "gameInstallStarted 1.4.2",
      "download DOWNLOAD_STARTED 1.4.2",
      "download DOWNLOAD_PAUSED 1.4.2",
      "download DOWNLOAD_PAUSED 1.4.2",
      "download DOWNLOAD_RESUMED 1.4.2",
      "download DOWNLOAD_STARTED 1.4.2",
      "download DOWNLOAD_COMPLETED 1.4.2",
      "gameInstallFinished 1.4.2 true",
    ]);
    expect(h.service.detectInstallation).toHaveBeenCalledTimes(2);
    expect(h.service.validateInstallation).toHaveBeenCalledTimes(2);
  });

  it("a final payload's re-query applies both answers or neither", async () => {
    let fail = false;
    const h = harness({
      detectInstallation: async () => installed(fail ? "BROKEN" : "READY"),
      validateInstallation: async () => {
        if (fail) throw "Installation information could not be read.";
        return { state: "HEALTHY" as const, message: null, installedVersion: "1.4.2" };
      },
    });
    await h.store.getState().initialize();
    fail = true;
    h.progress(payload("REPAIR", "FAILED", { error: "Game files could not be installed." }));
    await settle();
    expect(h.store.getState().installation?.state).toBe("FAILED");
    expect(h.store.getState().health?.state).toBe("HEALTHY");
    expect(h.store.getState().error).toBe("Game files could not be installed.");
    expect(h.events).toContain("repairFinished 1.4.2 false");
  });

  it("a cancelled install only resets presence; a cancelled repair counts as failed", async () => {
    const h = harness();
    await h.store.getState().initialize();
    h.progress(payload("INSTALL", "CANCELLED"));
    h.progress(payload("REPAIR", "CANCELLED"));
    expect(h.events).toEqual(["operationCancelled", "repairFinished 1.4.2 false"]);
  });

  it("without a build the actions say so", async () => {
    const h = harness({ fetchLatest: async () => null });
    await h.store.getState().initialize();
    await h.store.getState().chooseAndInstall();
    expect(h.store.getState().error).toBe(NO_BUILD);
    h.store.setState({ error: null });
    await h.store.getState().repair();
    expect(h.store.getState().error).toBe(NO_BUILD);
    expect(h.events).toEqual([]);
  });
});

describe("playing", () => {
  it("launches only when ready, and follows the process status", async () => {
    const h = harness();
    await h.store.getState().initialize();
    await h.store.getState().launch();
    expect(h.store.getState().launching).toBe(true);
    h.status({ state: "STARTED" });
    expect(h.store.getState()).toMatchObject({ launching: false, installation: { state: "PLAYING" } });
    await h.store.getState().launch();
    expect(h.service.launch).toHaveBeenCalledTimes(1);
    h.status({ state: "EXITED", exitCode: 0 });
    expect(h.store.getState().installation?.state).toBe("READY");
    h.status({ state: "FAILED" });
    expect(h.store.getState()).toMatchObject({ error: PROCESS_ENDED, installation: { state: "READY" } });
    expect(h.events).toEqual(["playRequested", "gameStarted 1.4.2", "gameExited 1.4.2", "error GAME_LAUNCH GAME_PROCESS_FAILED 1.4.2"]);
  });

  it("a refused launch shows the fallback text", async () => {
    const h = harness({ launch: () => Promise.reject("Veldrin is already running.") });
    await h.store.getState().initialize();
    await h.store.getState().launch();
    expect(h.store.getState()).toMatchObject({ launching: false, error: "Veldrin could not be started." });
  });

  it.each([
    ["pause", "Unable to pause download."],
    ["resume", "Unable to resume download."],
    ["cancel", "Unable to cancel download."],
  ] as const)("a refused %s shows its text and raises nothing", async (name, text) => {
    const h = harness({ [name]: () => Promise.reject("No game download is active.") });
    await h.store.getState()[name]();
    expect(h.store.getState().error).toBe(text);
    expect(h.events).toEqual([]);
  });
});
