import { describe, expect, it } from "vitest";
import { actionCase, formatSize, percentage, shownState, stateLabel, statusText, type GameView } from "./game-rules";
import type { GameDownloadProgress, GameInstallationInfo } from "./game-types";

const installation = (state: string, message: string | null = null): GameInstallationInfo => ({
  state,
  installPath: "/games/veldrin",
  installedVersion: "1.0.0",
  executablePath: null,
  requiredBytes: null,
  availableBytes: null,
  message,
});
const progress = (state: string, message: string | null = null): GameDownloadProgress => ({
  operation: "INSTALL",
  state,
  bytesDownloaded: 0,
  totalBytes: 0,
  bytesPerSecond: 0,
  etaSeconds: null,
  message,
  error: null,
});

describe("the shown state", () => {
  it.each([
    [null, null, "NOT_INSTALLED", "Not installed", "install"],
    [null, "READY", "READY", "Ready to play", "play"],
    ["DOWNLOADING", "READY", "DOWNLOADING", "Downloading", "pause"],
    ["PAUSED", null, "PAUSED", "Download paused", "resume"],
    ["VERIFYING", null, "VERIFYING", "Verifying archive", "finishing"],
    ["INSTALLING", null, "INSTALLING", "Installing securely", "finishing"],
    ["FAILED", "NOT_INSTALLED", "FAILED", "Installation failed", "install"],
    ["CANCELLED", null, "CANCELLED", "Installation cancelled", "install"],
    [null, "BROKEN", "BROKEN", "Repair required", "repair"],
    // The running game wins over a finished operation's kept payload.
    ["READY", "PLAYING", "PLAYING", "Veldrin is running", "running"],
    ["SOMETHING_NEW", null, "SOMETHING_NEW", "Checking game", "install"],
  ])("progress %s, installation %s → %s", (p, i, shown, label, action) => {
    const state = shownState(p === null ? null : progress(p), i === null ? null : installation(i));
    expect(state).toBe(shown);
    expect(stateLabel(state)).toBe(label);
    expect(actionCase(state, false)).toBe(action);
    expect(actionCase(state, true)).toBe("loading");
  });

  it("takes the status text from the first source that has one", () => {
    const game = { version: "1.4.2", downloadUrl: "https://x", size: 1, sha256: "a".repeat(64), executable: "v" };
    const health = { state: "HEALTHY" as const, message: "Health says.", installedVersion: "1.4.2" };
    const view = (fields: Partial<GameView>): GameView => ({
      game: null,
      installation: null,
      health: null,
      progress: null,
      ...fields,
    });
    expect(statusText(view({ progress: progress("DOWNLOADING", "Progress says."), health }), "DOWNLOADING")).toBe(
      "Progress says.",
    );
    expect(statusText(view({ progress: progress("READY"), health }), "READY")).toBe("Health says.");
    expect(statusText(view({ installation: installation("READY", "Installation says.") }), "READY")).toBe(
      "Installation says.",
    );
    expect(statusText(view({ installation: installation("PLAYING"), game }), "PLAYING")).toBe(
      "The launcher is monitoring the Veldrin process.",
    );
    expect(statusText(view({ game }), "NOT_INSTALLED")).toBe("Latest available build: 1.4.2.");
    expect(statusText(view({}), "NOT_INSTALLED")).toBe("Configure the Veldrin API to retrieve the current game build.");
  });
});

describe("sizes and percentages", () => {
  it.each([
    [1_610_612_736, "1.5 GB"],
    [10_737_418_240, "10 GB"],
    [10_737_418_239, "10.0 GB"],
    [0, "0.0 GB"],
    [16_106_127_360, "15 GB"],
    [null, "—"],
  ])("%s bytes → %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it.each([
    [999, 1000, 100],
    [994, 1000, 99],
    [995, 1000, 100],
    [5, 0, null],
    [1200, 1000, 100],
    [512, 1024, 50],
    [1023, 1024, 100],
    [1, null, null],
  ])("%s of %s → %s", (done, total, percent) => expect(percentage(done, total)).toBe(percent));
});
