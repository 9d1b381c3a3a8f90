// The page's one client of the game's web API, with the envelope rule every answer follows.
import { ApiError } from "./api-error";

export const API_NOT_CONFIGURED = "API is not configured";
export const SERVICE_UNAVAILABLE = "The Veldrin service is temporarily unavailable";
export const SERVICE_UNREACHABLE = "Unable to connect to Veldrin Services. Check your connection and try again.";
// The status of a request that got no answer at all.
export const NO_ANSWER = 0;

export type Headers = Record<string, string>;

export interface WebApiClient {
  readonly configured: boolean;
  // Each gives the envelope's data, undefined for a 204 answer, or throws an ApiError; a
  // request that reaches no service fails with status NO_ANSWER and SERVICE_UNREACHABLE.
  get<T>(path: string, options?: { headers?: Headers }): Promise<T>;
  // `keepalive` lets a request outlive the page, for the last one sent as it unloads.
  post<T>(path: string, body: unknown, headers?: Headers, options?: { keepalive?: boolean }): Promise<T>;
  put<T>(path: string, body: unknown, headers?: Headers): Promise<T>;
  patch<T>(path: string, body: unknown, headers?: Headers): Promise<T>;
}

export interface WebApiClientDeps {
  baseUrl: string; // already without its trailing "/"; empty = not configured
  fetch: typeof fetch;
}

export function bearer(accessToken: string): Headers {
  return { Authorization: `Bearer ${accessToken}` };
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function failureMessage(body: unknown): string {
  if (typeof body === "object" && body !== null) {
    const message = (body as { error?: { message?: unknown } }).error?.message;
    if (typeof message === "string" && message !== "") return message;
  }
  return SERVICE_UNAVAILABLE;
}

// fetch rejects with a TypeError whose text is the engine's own ("Load failed", "Failed to
// fetch"), which tells a player nothing; a body cut off on the way fails the same way.
async function unlessUnreachable<T>(pending: Promise<T>): Promise<T> {
  try {
    return await pending;
  } catch (error) {
    if (error instanceof TypeError) throw new ApiError(NO_ANSWER, SERVICE_UNREACHABLE);
    throw error;
  }
}

export function createWebApiClient({ baseUrl, fetch: send }: WebApiClientDeps): WebApiClient {
  const configured = baseUrl !== "";

  async function request<T>(method: string, path: string, body: unknown, given: Headers = {}, keepalive = false) {
    if (!configured) throw new ApiError(503, API_NOT_CONFIGURED);
    // Our own Accept and Content-Type replace given ones, whatever their spelling.
    const ours: Headers = { Accept: "application/json" };
    if (body !== undefined) ours["Content-Type"] = "application/json";
    const replaced = new Set(Object.keys(ours).map((name) => name.toLowerCase()));
    const headers: Headers = {};
    for (const [name, value] of Object.entries(given)) {
      if (!replaced.has(name.toLowerCase())) headers[name] = value;
    }
    Object.assign(headers, ours);
    const init: RequestInit = { method, headers, credentials: "omit" };
    if (keepalive) init.keepalive = true;
    if (body !== undefined) init.body = JSON.stringify(body);
    const response = await unlessUnreachable(send(baseUrl + path, init));
    if (response.status === 204) return undefined as T;
    const envelope = parseJson(await unlessUnreachable(response.text()));
    const ok = response.status >= 200 && response.status <= 299;
    const success =
      typeof envelope === "object" && envelope !== null && (envelope as { success?: unknown }).success === true;
    if (!ok || !success) throw new ApiError(response.status, failureMessage(success ? null : envelope));
    return (envelope as { data: T }).data;
  }

  return {
    configured,
    get: (path, options) => request("GET", path, undefined, options?.headers),
    post: (path, body, headers, options) => request("POST", path, body, headers, options?.keepalive),
    put: (path, body, headers) => request("PUT", path, body, headers),
    patch: (path, body, headers) => request("PATCH", path, body, headers),
  };
}
