// Constants fixed when the page is built; nothing is read at run time.
export function launcherVersionText(raw: string): string {
  const trimmed = raw.trim();
  return trimmed === "" ? "development" : trimmed;
}

export const LAUNCHER_VERSION = launcherVersionText(__VELDRIN_VERSION__);

// The build setting that supplies the web API's address; the not-configured texts name it.
export const API_BASE_SETTING = "VELDRIN_API_BASE";

// An empty base address means the web API is not configured for this build. The build config
// has already dropped its one trailing "/"; dropping another would change the address.
export const API_BASE = __VELDRIN_API_BASE__;
export const API_CONFIGURED = API_BASE !== "";

// The web API knows launchers by this platform name.
export const PLATFORM = "windows";
