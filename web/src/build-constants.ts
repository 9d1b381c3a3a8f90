// Constants fixed when the page is built; nothing is read at run time.

export function launcherVersionText(raw: string): string {
  const trimmed = raw.trim();
  return trimmed === "" ? "development" : trimmed;
}

export const LAUNCHER_VERSION = launcherVersionText(__VELDRIN_VERSION__);

// An empty base address means the web API is not configured for this build.
export const API_BASE = __VELDRIN_API_BASE__.trim();
export const API_CONFIGURED = API_BASE !== "";
