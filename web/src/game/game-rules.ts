// What the game page shows, derived from the store's fields.
import type {
  GameDownloadProgress,
  GameInstallationInfo,
  GameInstallationValidation,
  RemoteGameVersion,
} from "./game-types";

const LABELS: Record<string, string> = {
  NOT_INSTALLED: "Not installed",
  READY: "Ready to play",
  PLAYING: "Veldrin is running",
  DOWNLOADING: "Downloading",
  PAUSED: "Download paused",
  VERIFYING: "Verifying archive",
  INSTALLING: "Installing securely",
  FAILED: "Installation failed",
  CANCELLED: "Installation cancelled",
  BROKEN: "Repair required",
};

const RUNNING = new Set(["DOWNLOADING", "PAUSED", "VERIFYING", "INSTALLING"]);
export const FINAL_STATES = new Set(["READY", "FAILED", "CANCELLED", "BROKEN"]);

// A running game shows as such even when a finished operation's payload is still kept:
// otherwise "Ready to play" would offer a Play button that cannot start a second game.
export function shownState(progress: GameDownloadProgress | null, installation: GameInstallationInfo | null): string {
  if (installation?.state === "PLAYING") return "PLAYING";
  return progress?.state ?? installation?.state ?? "NOT_INSTALLED";
}

// The recorded folder is gone: a repair has nothing to work on, only an install helps.
export function folderMissing(health: GameInstallationValidation | null): boolean {
  return health?.state === "FOLDER_MISSING";
}

export function stateLabel(state: string, health: GameInstallationValidation | null = null): string {
  if (state === "BROKEN" && folderMissing(health)) return "Installation missing";
  return LABELS[state] ?? "Checking game";
}

export function isRunning(state: string): boolean {
  return RUNNING.has(state);
}

const GIB = 1_073_741_824;

export function formatSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined) return "—";
  const gib = bytes / GIB;
  if (bytes < 10 * GIB) return `${(Math.round(gib * 10) / 10).toFixed(1)} GB`;
  return `${Math.round(gib)} GB`;
}

export function percentage(done: number, total: number | null | undefined): number | null {
  if (total === null || total === undefined || total <= 0) return null;
  return Math.min(100, Math.round((done * 100) / total));
}

export type ActionCase = "loading" | "pause" | "resume" | "finishing" | "play" | "running" | "repair" | "install";

// The first case that applies, in the page's order.
export function actionCase(shown: string, loading: boolean, missing = false): ActionCase {
  if (loading) return "loading";
  if (shown === "DOWNLOADING") return "pause";
  if (shown === "PAUSED") return "resume";
  if (shown === "VERIFYING" || shown === "INSTALLING") return "finishing";
  if (shown === "READY") return "play";
  if (shown === "PLAYING") return "running";
  if (shown === "BROKEN" && !missing) return "repair";
  return "install";
}

export interface GameView {
  game: RemoteGameVersion | null;
  installation: GameInstallationInfo | null;
  health: GameInstallationValidation | null;
  progress: GameDownloadProgress | null;
  // The folder chosen for the install that was started last.
  installTarget?: string | null;
}

// Reports within a download carry no text of their own.
export const DOWNLOADING_TEXT = "Downloading the release archive…";
// The headline already says that the download is paused.
export const PAUSED_TEXT = "Resume to continue the download where it stopped.";

// With nothing installed the health answer has nothing to judge: the one asked for after a
// first install that did not finish would advise a repair.
function healthOf(
  health: GameInstallationValidation | null,
  installation: GameInstallationInfo | null,
): GameInstallationValidation | null {
  return installation?.state === "NOT_INSTALLED" ? null : health;
}

// A running operation speaks for itself: the health answer in the store is from before it.
function operationOf(progress: GameDownloadProgress | null, shown: string): GameDownloadProgress | null {
  return isRunning(shown) ? progress : null;
}

export function statusText({ progress, health, installation, game }: GameView, shown: string): string {
  const running = operationOf(progress, shown);
  if (running !== null) return running.state === "PAUSED" ? PAUSED_TEXT : (running.message ?? DOWNLOADING_TEXT);
  if (progress?.message) return progress.message;
  const judged = healthOf(health, installation);
  if (judged?.message) return judged.message;
  if (installation?.message) return installation.message;
  if (shown === "PLAYING") return "The launcher is monitoring the Veldrin process.";
  if (game !== null) return `Latest available build: ${game.version}.`;
  return "Configure the Veldrin API to retrieve the current game build.";
}

export function spaceText({ game, installation }: GameView): string {
  if (game === null) return "Waiting for game manifest";
  const available = installation?.availableBytes;
  const tail = available === null || available === undefined ? "" : ` · ${formatSize(available)} available`;
  return `${formatSize(game.size)} download${tail}`;
}

// The bar's line under every running state: the state itself is the headline.
export function progressFigures(progress: GameDownloadProgress): { line: string; sizes: string } {
  const percent = percentage(progress.bytesDownloaded, progress.totalBytes) ?? 0;
  return {
    line: `${percent}% downloaded`,
    sizes: `${formatSize(progress.bytesDownloaded)} / ${formatSize(progress.totalBytes)}`,
  };
}

export function locationText({ installation, progress, installTarget }: GameView, shown: string): string {
  // An install goes into the folder just chosen, whatever the record says until it ends.
  const running = operationOf(progress, shown);
  if (running?.operation === "INSTALL" && installTarget) return installTarget;
  return installation?.installPath ?? "Choose a folder when installing";
}

export function healthText({ health, installation, progress }: GameView, shown: string): string {
  const running = operationOf(progress, shown);
  if (running !== null) {
    return `Checked again when the ${running.operation === "REPAIR" ? "repair" : "installation"} ends`;
  }
  const judged = healthOf(health, installation);
  if (judged?.state === "HEALTHY") return "Installation path and executable available";
  if (judged?.state === "REPAIR_REQUIRED") return "Repair recommended";
  if (judged?.state === "FOLDER_MISSING") return "Installation folder missing";
  return "Not checked";
}
