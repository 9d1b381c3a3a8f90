import { describe, expect, it } from "vitest";
import {
  actionCase,
  DOWNLOADING_TEXT,
  formatSize,
  healthText,
  isRunning,
  locationText,
  PAUSED_TEXT,
  percentage,
  progressFigures,
  shownState,
  stateLabel,
  statusText,
  type GameView,
} from "./game-rules";
import type { GameDownloadProgress, GameInstallationInfo, GameInstallationValidation } from "./game-types";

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

describe("the game card across an operation", () => {
  const GB = 1_073_741_824;
  const nothing: GameInstallationInfo = { ...installation("NOT_INSTALLED"), installPath: null, installedVersion: null };
  const health = (state: GameInstallationValidation["state"], message: string): GameInstallationValidation => ({
    state,
    message,
    installedVersion: null,
  });
  const recommended = health("REPAIR_REQUIRED", "The installation is incomplete… Repair will replace it.");
  const healthy = health("HEALTHY", "The saved installation path and game executable are available.");
  const gone = health("FOLDER_MISSING", "The installation folder is missing.");
  const report = (
    operation: "INSTALL" | "REPAIR",
    state: string,
    bytes: number,
    message: string | null,
  ): GameDownloadProgress => ({ ...progress(state, message), operation, bytesDownloaded: bytes, totalBytes: 2 * GB });

  // What the card shows: headline, status text, the bar's line (none without a bar), the
  // installation location and the health check.
  it.each<[string, GameView, string, string, string | null, string, string]>([
    [
      "a first install, just started",
      {
        game: null,
        installation: nothing,
        health: null,
        progress: report("INSTALL", "DOWNLOADING", 0, "Preparing secure download…"),
        installTarget: "/games/new",
      },
      "Downloading",
      "Preparing secure download…",
      "0% downloaded · 0.0 GB / 2.0 GB",
      "/games/new",
      "Checked again when the installation ends",
    ],
    [
      "a first install, between chunks",
      {
        game: null,
        installation: nothing,
        health: null,
        progress: report("INSTALL", "DOWNLOADING", GB / 2, null),
        installTarget: "/games/new",
      },
      "Downloading",
      DOWNLOADING_TEXT,
      "25% downloaded · 0.5 GB / 2.0 GB",
      "/games/new",
      "Checked again when the installation ends",
    ],
    [
      "a repair of an installation that needed one, between chunks",
      {
        game: null,
        installation: installation("BROKEN"),
        health: recommended,
        progress: report("REPAIR", "DOWNLOADING", GB, null),
        installTarget: "/games/new",
      },
      "Downloading",
      DOWNLOADING_TEXT,
      "50% downloaded · 1.0 GB / 2.0 GB",
      "/games/veldrin",
      "Checked again when the repair ends",
    ],
    [
      "a paused install keeps its figures",
      {
        game: null,
        installation: nothing,
        health: null,
        progress: report("INSTALL", "PAUSED", GB, "Download paused."),
        installTarget: "/games/new",
      },
      "Download paused",
      PAUSED_TEXT,
      "50% downloaded · 1.0 GB / 2.0 GB",
      "/games/new",
      "Checked again when the installation ends",
    ],
    [
      "a repair verifying its archive",
      {
        game: null,
        installation: installation("READY"),
        health: healthy,
        progress: report("REPAIR", "VERIFYING", 2 * GB, "Verifying SHA-256…"),
      },
      "Verifying archive",
      "Verifying SHA-256…",
      "100% downloaded · 2.0 GB / 2.0 GB",
      "/games/veldrin",
      "Checked again when the repair ends",
    ],
    [
      "a new install into another folder while the record names the old one",
      {
        game: null,
        installation: installation("BROKEN"),
        health: gone,
        progress: report("INSTALL", "INSTALLING", 2 * GB, "Safely extracting game files…"),
        installTarget: "/games/fresh",
      },
      "Installing securely",
      "Safely extracting game files…",
      "100% downloaded · 2.0 GB / 2.0 GB",
      "/games/fresh",
      "Checked again when the installation ends",
    ],
    [
      "a cancelled first install, its re-query answered",
      {
        game: null,
        installation: nothing,
        health: recommended,
        progress: report("INSTALL", "CANCELLED", 0, "Installation cancelled."),
        installTarget: "/games/new",
      },
      "Installation cancelled",
      "Installation cancelled.",
      null,
      "Choose a folder when installing",
      "Not checked",
    ],
    [
      "a failed first install, its re-query answered",
      {
        game: null,
        installation: nothing,
        health: recommended,
        progress: { ...report("INSTALL", "FAILED", 0, null), error: "The download failed." },
        installTarget: "/games/new",
      },
      "Installation failed",
      "Configure the Veldrin API to retrieve the current game build.",
      null,
      "Choose a folder when installing",
      "Not checked",
    ],
    [
      "an installation whose folder is gone",
      { game: null, installation: installation("BROKEN"), health: gone, progress: null },
      "Installation missing",
      "The installation folder is missing.",
      null,
      "/games/veldrin",
      "Installation folder missing",
    ],
    [
      "a healthy installation after a repair",
      {
        game: null,
        installation: installation("READY"),
        health: healthy,
        progress: report("REPAIR", "READY", 2 * GB, null),
      },
      "Ready to play",
      "The saved installation path and game executable are available.",
      null,
      "/games/veldrin",
      "Installation path and executable available",
    ],
  ])("%s", (_name, view, label, text, line, location, healthRow) => {
    const shown = shownState(view.progress, view.installation);
    expect(stateLabel(shown, view.health)).toBe(label);
    expect(statusText(view, shown)).toBe(text);
    const bar = isRunning(shown) && view.progress !== null ? progressFigures(view.progress) : null;
    expect(bar === null ? null : `${bar.line} · ${bar.sizes}`).toBe(line);
    expect(locationText(view, shown)).toBe(location);
    expect(healthText(view, shown)).toBe(healthRow);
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
