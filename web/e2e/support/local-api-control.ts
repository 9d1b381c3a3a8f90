// The tests' side of the local web API: its control routes and direct account calls.
export interface RecordedRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export interface Scenario {
  method?: string;
  path: string;
  status?: number;
  body?: unknown;
  contentType?: string;
  delayMs?: number;
  drop?: boolean;
  hang?: boolean;
  once?: boolean;
}

export function controlOf(origin: string) {
  const call = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(origin + path, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    return { status: response.status, body: text === "" ? null : JSON.parse(text) };
  };
  return {
    reset: () => call("POST", "/__control/reset"),
    scenario: (scenario: Scenario) => call("POST", "/__control/scenario", scenario),
    clearScenarios: () => call("DELETE", "/__control/scenario"),
    requests: async (): Promise<RecordedRequest[]> => (await call("GET", "/__control/requests")).body.data,
    login: async (identifier: string, password: string) =>
      (
        await call("POST", "/api/auth/login", {
          identifier,
          password,
          rememberMe: true,
          launcherVersion: "0.1.7",
          platform: "windows",
        })
      ).body.data as { session: { accessToken: string; refreshToken: string } },
    publishGame: (game: unknown) => call("POST", "/__control/game", { game }),
    // A call of the API itself with an account's token, as that account's launcher makes it.
    signed: async (token: string, method: string, path: string, body?: unknown) => {
      const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
      if (body !== undefined) headers["Content-Type"] = "application/json";
      const response = await fetch(origin + path, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return { status: response.status, body: await response.json() };
    },
    friendMessage: (from: string, to: string, body: string) =>
      call("POST", "/__control/friends/message", { from, to, body }),
    register: async (form: { username: string; email: string; displayName: string; password: string }) =>
      (await call("POST", "/api/auth/register", { ...form, termsAccepted: true })).status,
    analytics: async () =>
      (await call("GET", "/__control/analytics")).body.data as {
        installs: Array<{ userId: string; body: Record<string, unknown> }>;
        events: Array<{ userId: string; batch: number; event: { type: string } & Record<string, unknown> }>;
        heartbeats: Array<{ userId: string; body: { status: string } & Record<string, unknown> }>;
      },
    refresh: async (refreshToken: string) =>
      (await call("POST", "/api/auth/refresh", { refreshToken, launcherVersion: "0.1.7", platform: "windows" })).status,
  };
}
