import { describe, expect, it, vi } from "vitest";
import type { AccountApi, AuthResult } from "../api/account-api";
import { ApiError } from "../api/api-error";
import type { SecureSessionStorage } from "../desktop/secure-session-storage";
import { browserTimers } from "../timers";
import { NO_ANSWER, SERVICE_UNREACHABLE } from "../api/web-api-client";
import {
  createSessionStore,
  SESSION_EXPIRED,
  SESSION_SERVICE_UNREACHABLE,
  SIGN_OUT_WAIT_MS,
  UNABLE_TO_SIGN_IN,
} from "./session-store";

const user = { id: "u1", username: "demo_player", displayName: "Demo Player", avatarUrl: null, role: "PLAYER" };
const auth = (n: number): AuthResult => ({
  user,
  session: { accessToken: `access-${n}`, refreshToken: `refresh-${n}` },
});

interface Script {
  configured?: boolean;
  saved?: "none" | "token" | "unreadable";
  renewal?: "ok" | ApiError;
  write?: "ok" | "fails";
  signIn?: "ok" | ApiError | string;
  signOut?: "ok" | "fails" | "hangs";
}

// Records every call to the web API and the native store, in order.
function harness(script: Script = {}) {
  const calls: string[] = [];
  const api: AccountApi = {
    health: async () => null,
    login: async (form) => {
      calls.push(`login ${form.identifier}`);
      const signIn = script.signIn ?? "ok";
      if (signIn !== "ok") throw signIn;
      return auth(2);
    },
    register: async (form) => {
      calls.push(`register ${form.username}`);
      if (form.username === "taken") throw new ApiError(409, "That username is already taken.");
      return auth(3);
    },
    refresh: async (token) => {
      calls.push(`refresh ${token}`);
      if (script.renewal !== undefined && script.renewal !== "ok") throw script.renewal;
      return auth(1);
    },
    logout: (token) => {
      calls.push(`logout ${token}`);
      if (script.signOut === "hangs") return new Promise(() => undefined);
      return script.signOut === "fails" ? Promise.reject(new TypeError("Failed to fetch")) : Promise.resolve(null);
    },
    updateProfile: async (token, change) => {
      calls.push(`profile ${token}`);
      if (change.displayName === "") throw new ApiError(400, "Display name is required.");
      return { user: { ...user, displayName: change.displayName } };
    },
  };
  const storage: SecureSessionStorage = {
    read: async () => {
      calls.push("read");
      if (script.saved === "unreadable") throw "Stored session is invalid";
      return script.saved === "token" ? { refreshToken: "saved" } : null;
    },
    write: async (token) => {
      calls.push(`write ${token}`);
      if (script.write === "fails") throw "Unable to save secure session";
    },
    clear: async () => {
      calls.push("clear");
      throw "Secure session storage is unavailable"; // its failure is always ignored
    },
  };
  const store = createSessionStore({
    api,
    storage,
    configured: script.configured ?? true,
    notConfiguredError: "not configured",
    timers: browserTimers,
  });
  const snapshot = () => {
    const { status, user: u, accessToken, error, isSubmitting } = store.getState();
    return { status, user: u?.username ?? null, accessToken, error, isSubmitting };
  };
  return { store, calls, snapshot };
}

describe("restoring a saved session", () => {
  const rows: Array<[string, Script, object, string[]]> = [
    [
      "no API: no request at all",
      { configured: false, saved: "token" },
      { status: "unavailable", error: "not configured", accessToken: null },
      [],
    ],
    ["nothing saved", { saved: "none" }, { status: "anonymous", error: null }, ["read"]],
    [
      "renewed and saved",
      { saved: "token" },
      { status: "authenticated", accessToken: "access-1", error: null },
      ["read", "refresh saved", "write refresh-1"],
    ],
    [
      "renewed, saving fails: signed in all the same",
      { saved: "token", write: "fails" },
      { status: "authenticated", accessToken: "access-1" },
      ["read", "refresh saved", "write refresh-1"],
    ],
    [
      "renewal refused (401): the saved session is deleted",
      { saved: "token", renewal: new ApiError(401, "Session expired.") },
      { status: "anonymous", accessToken: null, user: null, error: SESSION_EXPIRED },
      ["read", "refresh saved", "clear"],
    ],
    [
      "renewal refused (400): deleted too",
      { saved: "token", renewal: new ApiError(400, "Bad token.") },
      { status: "anonymous", error: SESSION_EXPIRED },
      ["read", "refresh saved", "clear"],
    ],
    [
      "no connection: kept",
      { saved: "token", renewal: new ApiError(NO_ANSWER, SERVICE_UNREACHABLE) },
      { status: "anonymous", accessToken: null, error: SESSION_SERVICE_UNREACHABLE },
      ["read", "refresh saved"],
    ],
    [
      "the service failing (503): kept",
      { saved: "token", renewal: new ApiError(503, "Down for maintenance.") },
      { status: "anonymous", error: SESSION_SERVICE_UNREACHABLE },
      ["read", "refresh saved"],
    ],
    [
      "a broken renewal answer (502): kept",
      { saved: "token", renewal: new ApiError(502, "The Veldrin service is temporarily unavailable") },
      { status: "anonymous", error: SESSION_SERVICE_UNREACHABLE },
      ["read", "refresh saved"],
    ],
    [
      "unreadable saved session: nothing deleted",
      { saved: "unreadable" },
      { status: "anonymous", error: SESSION_EXPIRED },
      ["read"],
    ],
  ];
  it.each(rows)("%s", async (_name, script, expected, calls) => {
    const h = harness(script);
    await h.store.getState().initialize();
    expect(h.snapshot()).toMatchObject({ isSubmitting: false, ...expected });
    expect(h.calls).toEqual(calls);
  });

  it("acts once per page load, and leaves booting before its first wait", async () => {
    const h = harness({ saved: "token" });
    const first = h.store.getState().initialize();
    expect(h.store.getState().status).toBe("restoring");
    await h.store.getState().initialize();
    await first;
    await h.store.getState().initialize();
    expect(h.calls.filter((call) => call === "read")).toHaveLength(1);
  });
});

describe("signing in, registering and out", () => {
  it("remembers the rotated token only when asked, and deletes an older one otherwise", async () => {
    const remembered = harness();
    expect(
      await remembered.store.getState().login({ identifier: "demo_player", password: "pw", rememberMe: true }),
    ).toBe(true);
    expect(remembered.calls).toEqual(["login demo_player", "write refresh-2"]);
    expect(remembered.snapshot()).toMatchObject({
      status: "authenticated",
      accessToken: "access-2",
      isSubmitting: false,
    });

    const forgotten = harness({ write: "fails" });
    expect(
      await forgotten.store.getState().login({ identifier: " demo_player ", password: "pw", rememberMe: false }),
    ).toBe(true);
    expect(forgotten.calls).toEqual(["login  demo_player ", "clear"]);
  });

  it.each([
    ["the server's message", new ApiError(401, "Invalid username or password."), "Invalid username or password."],
    ["the unreachable service's sentence", new ApiError(NO_ANSWER, SERVICE_UNREACHABLE), SERVICE_UNREACHABLE],
    ["no error object", "plain text", UNABLE_TO_SIGN_IN],
  ])("a refused sign-in shows %s and saves nothing", async (_name, failure, message) => {
    const h = harness({ signIn: failure as ApiError });
    const submitting = h.store.getState().login({ identifier: "x", password: "y", rememberMe: true });
    expect(h.store.getState()).toMatchObject({ isSubmitting: true, error: null });
    expect(await submitting).toBe(false);
    expect(h.snapshot()).toMatchObject({ status: "anonymous", isSubmitting: false, error: message, accessToken: null });
    expect(h.calls).toEqual(["login x"]);
  });

  it("signs a new account in without touching the saved session", async () => {
    const h = harness();
    const form = {
      username: "newcomer",
      email: "n@veldrin.test",
      displayName: "N",
      password: "long-enough-1",
      termsAccepted: true,
    };
    expect(await h.store.getState().register(form)).toBe(true);
    expect(h.snapshot()).toMatchObject({ status: "authenticated", accessToken: "access-3" });
    expect(h.calls).toEqual(["register newcomer"]);

    const refused = harness();
    expect(await refused.store.getState().register({ ...form, username: "taken" })).toBe(false);
    expect(refused.snapshot()).toMatchObject({ status: "anonymous", error: "That username is already taken." });
  });

  it.each(["ok", "fails"] as const)("signing out (%s) clears the session here", async (signOut) => {
    const h = harness({ signOut });
    await h.store.getState().login({ identifier: "a", password: "b", rememberMe: true });
    await h.store.getState().logout();
    expect(h.calls.slice(2)).toEqual(["logout access-2", "clear"]);
    expect(h.snapshot()).toEqual({
      status: "anonymous",
      user: null,
      accessToken: null,
      error: null,
      isSubmitting: false,
    });
  });

  it("a sign-out that never answers still signs out here", async () => {
    vi.useFakeTimers();
    try {
      const h = harness({ signOut: "hangs" });
      await h.store.getState().login({ identifier: "a", password: "b", rememberMe: false });
      const out = h.store.getState().logout();
      await vi.advanceTimersByTimeAsync(SIGN_OUT_WAIT_MS);
      await out;
      expect(h.snapshot().status).toBe("anonymous");
      expect(h.calls.at(-1)).toBe("clear");
    } finally {
      vi.useRealTimers();
    }
  });

  it("updates the profile only with a token, keeping the session on failure", async () => {
    const h = harness();
    expect(await h.store.getState().updateProfile({ displayName: "X", avatarUrl: null })).toBe(false);
    expect(h.calls).toEqual([]);
    await h.store.getState().login({ identifier: "a", password: "b", rememberMe: false });
    expect(await h.store.getState().updateProfile({ displayName: "Renamed", avatarUrl: null })).toBe(true);
    expect(h.store.getState().user?.displayName).toBe("Renamed");
    expect(await h.store.getState().updateProfile({ displayName: "", avatarUrl: null })).toBe(false);
    expect(h.snapshot()).toMatchObject({
      status: "authenticated",
      error: "Display name is required.",
      isSubmitting: false,
    });
  });
});
