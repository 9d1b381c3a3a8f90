// The records the game commands and events carry, as the page reads them, and the published
// build as the web API answers it.
import { isNumber, isText, record, type Checked } from "../api/answer-shape";

export const isRemoteGameVersion = record({
  version: isText,
  downloadUrl: isText,
  size: isNumber,
  sha256: isText,
  executable: isText,
});
export type RemoteGameVersion = Checked<typeof isRemoteGameVersion>;

export type InstallationState = "NOT_INSTALLED" | "READY" | "BROKEN" | "PLAYING" | (string & {});

export interface GameInstallationInfo {
  state: InstallationState;
  installPath: string | null;
  installedVersion: string | null;
  executablePath: string | null;
  requiredBytes: number | null;
  availableBytes: number | null;
  message: string | null;
}

export interface GameInstallationValidation {
  // FOLDER_MISSING: the recorded folder is gone, so a repair cannot work; only an install can.
  state: "HEALTHY" | "REPAIR_REQUIRED" | "FOLDER_MISSING";
  message: string | null;
  installedVersion: string | null;
}

export interface GameDownloadProgress {
  operation: "INSTALL" | "REPAIR";
  state: string;
  bytesDownloaded: number;
  totalBytes: number;
  bytesPerSecond: number;
  etaSeconds: number | null;
  message: string | null;
  error: string | null;
}

export interface GameProcessStatus {
  state: "STARTED" | "EXITED" | "FAILED" | (string & {});
  pid: number | null;
  gameVersion: string;
  exitCode: number | null;
  error: string | null;
}
