// The web API's base address as the build gives it. Shared by the page and its build config,
// so it imports nothing of the page.

// One trailing "/" is dropped so that request paths, which start with "/", append cleanly.
export function apiBaseFrom(raw: string): string {
  const trimmed = raw.trim();
  return trimmed.endsWith("/") ? trimmed.slice(0, -1) : trimmed;
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "[::1]", "localhost"]);

export const API_BASE_REFUSED =
  "VELDRIN_API_BASE must be an https address; plain http is allowed only for 127.0.0.1, ::1 or localhost.";

// Tokens and passwords travel to this address, so only TLS is accepted, except for a web API
// on this machine (the demo and the tests). Gives the refusal sentence, or null when usable.
export function apiBaseProblem(base: string): string | null {
  if (base === "") return null;
  let url: URL;
  try {
    url = new URL(base);
  } catch {
    return API_BASE_REFUSED;
  }
  if (url.search !== "" || url.hash !== "" || url.username !== "" || url.password !== "") {
    return API_BASE_REFUSED;
  }
  if (url.protocol === "https:") return null;
  if (url.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname)) return null;
  return API_BASE_REFUSED;
}
