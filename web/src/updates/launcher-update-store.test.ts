import { expect, it } from "vitest";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { createLauncherUpdateStore } from "./launcher-update-store";
import type { LauncherUpdateCheck, LauncherUpdateService } from "./launcher-update-service";

const available: LauncherUpdateCheck = {
  state: "AVAILABLE",
  currentVersion: "0.1.7",
  availableVersion: "0.1.8",
  message: "Veldrin Launcher 0.1.8 is available.",
};

function harness(script: { check?: () => Promise<LauncherUpdateCheck>; install?: () => Promise<void> }) {
  const events: string[] = [];
  const tracker = new Proxy({} as AnalyticsTracker, {
    get:
      (_t, name) =>
      (...args: unknown[]) =>
        events.push([String(name), ...args.map(String)].join(" ")),
  });
  const service: LauncherUpdateService = {
    check: script.check ?? (async () => available),
    install: script.install ?? (async () => undefined),
    onProgress: async () => undefined,
  };
  return { model: createLauncherUpdateStore(service, tracker, "0.1.7"), events };
}

it("checks, installs and follows the progress payloads", async () => {
  const { model, events } = harness({});
  await model.getState().check();
  expect(model.getState()).toMatchObject({ answer: available, checking: false, error: null });
  await model.getState().install();
  model
    .getState()
    .receive({ state: "DOWNLOADING", downloadedBytes: 512, totalBytes: 1024, message: "Downloading…", error: null });
  expect(model.getState()).toMatchObject({ installing: true, progress: { downloadedBytes: 512 } });
  // A failed payload without error text ends the progress display and shows nothing.
  model
    .getState()
    .receive({ state: "FAILED", downloadedBytes: 512, totalBytes: 1024, message: "Stopped.", error: null });
  expect(model.getState()).toMatchObject({ installing: false, error: null });
  model.getState().receive({
    state: "FAILED",
    downloadedBytes: 0,
    totalBytes: null,
    message: "",
    error: "Launcher update verification or installation failed.",
  });
  expect(model.getState().error).toBe("Launcher update verification or installation failed.");
  await model.getState().check();
  expect(model.getState()).toMatchObject({ progress: null, error: null });
  expect(events).toEqual([
    "launcherUpdateAvailable",
    "track UPDATE_BUTTON_CLICKED",
    "launcherUpdateStarted",
    "launcherUpdateCompleted",
    "launcherUpdateAvailable",
  ]);
});

it("failures show the fallback texts with the launcher's sentence and keep the earlier answer", async () => {
  let fail = false;
  const { model, events } = harness({
    check: async () => {
      if (fail) throw "Unable to check for launcher updates.";
      return available;
    },
    install: () => Promise.reject("Launcher update verification or installation failed."),
  });
  await model.getState().check();
  fail = true;
  await model.getState().check();
  expect(model.getState()).toMatchObject({
    answer: available,
    error: "Unable to check for updates. Unable to check for launcher updates.",
    checking: false,
  });
  await model.getState().install();
  expect(model.getState()).toMatchObject({
    installing: false,
    error: "Unable to install the update. Launcher update verification or installation failed.",
  });
  expect(events.slice(1)).toEqual([
    "error LAUNCHER_UPDATE UPDATE_CHECK_FAILED",
    "track UPDATE_BUTTON_CLICKED",
    "launcherUpdateStarted",
    "launcherUpdateFailed",
    "error LAUNCHER_UPDATE UPDATE_INSTALL_FAILED",
  ]);
});

it.each([
  [
    "check",
    "the launcher's sentence",
    "Unable to check for launcher updates.",
    "Unable to check for updates. Unable to check for launcher updates.",
  ],
  [
    "install",
    "the launcher's sentence",
    "A launcher update is already in progress.",
    "Unable to install the update. A launcher update is already in progress.",
  ],
  [
    "check",
    "an error object",
    new Error("Launcher updates are available in the desktop launcher only."),
    "Launcher updates are available in the desktop launcher only.",
  ],
  [
    "install",
    "an error object",
    new Error("Launcher updates are available in the desktop launcher only."),
    "Launcher updates are available in the desktop launcher only.",
  ],
  ["install", "no text", undefined, "Unable to install the update."],
] as const)("a refused %s with %s shows %j", async (command, _kind, rejection, shown) => {
  const { model } = harness({ [command]: () => Promise.reject(rejection) });
  await model.getState()[command]();
  expect(model.getState().error).toBe(shown);
});
