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

export function stateLabel(state: string): string {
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
export function actionCase(shown: string, loading: boolean): ActionCase {
  if (loading) return "loading";
  if (shown === "DOWNLOADING") return "pause";
  if (shown === "PAUSED") return "resume";
  if (shown === "VERIFYING" || shown === "INSTALLING") return "finishing";
  if (shown === "READY") return "play";
  if (shown === "PLAYING") return "running";
  if (shown === "BROKEN") return "repair";
  return "install";
}

export interface GameView {
  game: RemoteGameVersion | null;
  installation: GameInstallationInfo | null;
  health: GameInstallationValidation | null;
  progress: GameDownloadProgress | null;
}

export function statusText({ progress, health, installation, game }: GameView, shown: string): string {
  if (progress?.message) return progress.message;
  if (health?.message) return health.message;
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

export function healthText({ health }: GameView): string {
  if (health?.state === "HEALTHY") return "Installation path and executable available";
  if (health?.state === "REPAIR_REQUIRED") return "Repair recommended";
  return "Not checked";
}
