import { describe, expect, it, vi } from "vitest";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { browserTimers } from "../timers";
import type { GameService } from "./game-service";
import { actionCase, folderMissing, locationText, shownState } from "./game-rules";
import { createGameStore, NO_BUILD, PROCESS_ENDED } from "./game-store";
import type {
  GameDownloadProgress,
  GameInstallationValidation,
  GameProcessStatus,
  RemoteGameVersion,
} from "./game-types";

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
const payload = (
  operation: "INSTALL" | "REPAIR",
  state: string,
  extra: Partial<GameDownloadProgress> = {},
): GameDownloadProgress => ({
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
    get:
      (_target, name) =>
      (...args: unknown[]) =>
        calls.push([String(name), ...args.map(String)].join(" ")),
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
  const store = createGameStore({ service, tracker: recordingTracker(events), apiConfigured, timers: browserTimers });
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
    expect(h.store.getState()).toMatchObject({
      error: "Unable to check the game service.",
      installation: null,
      initialized: true,
    });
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

  it("a refused start shows the fallback text with the launcher's sentence and withdraws the preset", async () => {
    const h = harness({ install: () => Promise.reject("Choose an empty installation folder.") });
    await h.store.getState().initialize();
    h.progress(payload("INSTALL", "CANCELLED"));
    const before = h.store.getState().progress;
    h.events.length = 0;
    await h.store.getState().chooseAndInstall();
    expect(h.store.getState().progress).toBe(before);
    expect(h.store.getState().error).toBe("Unable to start the installation. Choose an empty installation folder.");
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
    expect(h.store.getState().progress).toMatchObject({
      state: "DOWNLOADING",
      message: "Preparing secure download…",
      totalBytes: build.size,
    });
    // The chosen folder shows from the start, although the record still names the old one.
    expect(locationText(h.store.getState(), "DOWNLOADING")).toBe("/games/new");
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
    expect(h.events).toEqual([
      "playRequested",
      "gameStarted 1.4.2",
      "gameExited 1.4.2",
      "error GAME_LAUNCH GAME_PROCESS_FAILED 1.4.2",
    ]);
  });

  it("a refused launch shows the fallback text with the launcher's sentence", async () => {
    const h = harness({ launch: () => Promise.reject("Veldrin is already running.") });
    await h.store.getState().initialize();
    await h.store.getState().launch();
    expect(h.store.getState()).toMatchObject({
      launching: false,
      error: "Veldrin could not be started. Veldrin is already running.",
    });
  });

  it.each([
    ["pause", "Unable to pause download."],
    ["resume", "Unable to resume download."],
    ["cancel", "Unable to cancel download."],
  ] as const)("a refused %s shows its text and raises nothing", async (name, text) => {
    const h = harness({ [name]: () => Promise.reject("No game download is active.") });
    await h.store.getState()[name]();
    expect(h.store.getState().error).toBe(`${text} No game download is active.`);
    expect(h.events).toEqual([]);
  });
});

describe("a refused command", () => {
  type Command = "chooseAndInstall" | "repair" | "validate" | "launch" | "pause" | "resume" | "cancel";
  const commands: [Command, keyof GameService, string][] = [
    ["chooseAndInstall", "install", "Unable to start the installation."],
    ["chooseAndInstall", "chooseDirectory", "Unable to start the installation."],
    ["repair", "repair", "Unable to start repair."],
    ["validate", "validateInstallation", "Unable to validate the installation."],
    ["launch", "launch", "Veldrin could not be started."],
    ["pause", "pause", "Unable to pause download."],
    ["resume", "resume", "Unable to resume download."],
    ["cancel", "cancel", "Unable to cancel download."],
  ];
  const rejections: [string, unknown, (fallback: string) => string][] = [
    [
      "the launcher's sentence",
      "No repairable Veldrin installation was found.",
      (f) => `${f} No repairable Veldrin installation was found.`,
    ],
    [
      "the fallback's own text",
      "Veldrin could not be started.",
      (f) => (f === "Veldrin could not be started." ? f : `${f} Veldrin could not be started.`),
    ],
    ["an empty text", "", (f) => f],
    [
      "an error object",
      new Error("Game repair is available in the desktop launcher only."),
      () => "Game repair is available in the desktop launcher only.",
    ],
    ["something else", { code: 3 }, (f) => f],
  ];
  it.each(
    commands.flatMap(([name, call, fallback]) =>
      rejections.map(([kind, rejection, shown]) => [name, call, kind, rejection, shown(fallback)] as const),
    ),
  )("%s (%s refused with %s) shows what happened", async (name, call, _kind, rejection, shown) => {
    const h = harness({ [call]: () => Promise.reject(rejection) });
    await h.store.getState().initialize();
    await h.store.getState()[name]();
    expect(h.store.getState().error).toBe(shown);
  });
});

describe("a health answer after a finished operation", () => {
  const broken: GameInstallationValidation = {
    state: "REPAIR_REQUIRED",
    message: "The installation is incomplete, missing its executable, or uses an unsafe path.",
    installedVersion: null,
  };
  const healthy: GameInstallationValidation = { state: "HEALTHY", message: "All there.", installedVersion: "1.4.2" };
  const gone: GameInstallationValidation = {
    state: "FOLDER_MISSING",
    message: "The installation folder is missing.",
    installedVersion: null,
  };
  const answers = { HEALTHY: healthy, REPAIR_REQUIRED: broken, FOLDER_MISSING: gone };
  // The installation answer that goes with each health answer.
  const installationFor = (health: GameInstallationValidation) => installed(health === healthy ? "READY" : "BROKEN");

  // One health answer per check, each with its installation answer.
  function answering(...answers: GameInstallationValidation[]) {
    const installations = answers.map(installationFor);
    const h = harness({
      detectInstallation: async () => installations.shift()!,
      validateInstallation: async () => answers.shift()!,
    });
    const shown = () => shownState(h.store.getState().progress, h.store.getState().installation);
    return { h, shown };
  }

  // Each row: the run's last payload, what its own re-query then finds, what a later Verify
  // finds (none: no Verify), the state the page shows and the actions it offers.
  it.each([
    ["INSTALL", "READY", "HEALTHY", "REPAIR_REQUIRED", "BROKEN", "repair"],
    ["REPAIR", "READY", "HEALTHY", "REPAIR_REQUIRED", "BROKEN", "repair"],
    ["REPAIR", "READY", "REPAIR_REQUIRED", null, "BROKEN", "repair"],
    ["REPAIR", "READY", "HEALTHY", "HEALTHY", "READY", "play"],
    ["INSTALL", "READY", "HEALTHY", "FOLDER_MISSING", "BROKEN", "install"],
    ["INSTALL", "FAILED", "REPAIR_REQUIRED", null, "FAILED", "install"],
    ["REPAIR", "CANCELLED", "REPAIR_REQUIRED", null, "CANCELLED", "install"],
    // A failed or cancelled run that left the installation ready and healthy gives it back.
    ["REPAIR", "CANCELLED", "HEALTHY", null, "READY", "play"],
    ["REPAIR", "FAILED", "HEALTHY", null, "READY", "play"],
    ["INSTALL", "CANCELLED", "HEALTHY", null, "READY", "play"],
  ] as const)(
    "%s %s, re-query %s, Verify %s → %s",
    async (operation, final, requeried, verified, expected, actions) => {
      const { h, shown } = answering(healthy, answers[requeried], ...(verified === null ? [] : [answers[verified]]));
      await h.store.getState().initialize();
      h.progress(payload(operation, final, { message: `${operation} ${final}.` }));
      await settle();
      if (verified !== null) await h.store.getState().validate();
      const state = h.store.getState();
      expect(shown()).toBe(expected);
      expect(actionCase(shown(), false, folderMissing(state.health))).toBe(actions);
      if (expected !== final) expect(state.health).toBe(answers[verified ?? requeried]);
    },
  );

  it("a failed or cancelled first install keeps offering the install", async () => {
    const h = harness({
      detectInstallation: async () => installed("NOT_INSTALLED"),
      validateInstallation: async () => broken,
    });
    await h.store.getState().initialize();
    for (const final of ["FAILED", "CANCELLED"]) {
      h.progress(payload("INSTALL", final, { error: final === "FAILED" ? "The download failed." : null }));
      await settle();
      const state = h.store.getState();
      expect(shownState(state.progress, state.installation)).toBe(final);
      expect(actionCase(final, false, folderMissing(state.health))).toBe("install");
    }
  });

  it("an answer asked for before the READY payload came does not replace it", async () => {
    let answer = (_health: GameInstallationValidation) => undefined as void;
    const h = harness({
      detectInstallation: async () => installed("BROKEN"),
      validateInstallation: () => new Promise((resolve) => (answer = resolve)),
    });
    h.store.setState({ game: build, installation: installed("BROKEN"), initialized: true });
    const verify = h.store.getState().validate();
    h.store.setState({ progress: payload("REPAIR", "READY") });
    answer(broken);
    await verify;
    expect(shownState(h.store.getState().progress, h.store.getState().installation)).toBe("READY");
  });
});

describe("a refused repair", () => {
  it("offers a fresh install until an operation starts", async () => {
    let refuse = true;
    const h = harness({
      detectInstallation: async () => installed("BROKEN"),
      repair: async () => {
        if (refuse) throw "No repairable Veldrin installation was found.";
      },
      install: () => Promise.reject("Choose an empty installation folder."),
    });
    await h.store.getState().initialize();
    expect(h.store.getState().repairRefused).toBe(false);
    await h.store.getState().repair();
    expect(h.store.getState()).toMatchObject({ repairRefused: true, progress: null });
    // A refused install keeps the offer; a started one ends it.
    await h.store.getState().chooseAndInstall();
    expect(h.store.getState().repairRefused).toBe(true);
    h.service.install = async () => undefined;
    await h.store.getState().chooseAndInstall();
    expect(h.store.getState().repairRefused).toBe(false);
    await h.store.getState().repair();
    refuse = false;
    await h.store.getState().repair();
    expect(h.store.getState().repairRefused).toBe(false);
  });
});
