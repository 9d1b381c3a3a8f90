// The records the game commands and events carry, as the page reads them.
export interface RemoteGameVersion {
  version: string;
  downloadUrl: string;
  size: number;
  sha256: string;
  executable: string;
}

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
