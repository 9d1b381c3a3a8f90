import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createWebApiClient } from "../api/web-api-client";
import { browserTimers } from "../timers";
import { createAnalyticsTracker, HEARTBEAT_MS, INSTALLATION_ID_KEY, RETRY_DELAY_MS } from "./analytics-tracker";
import { isUuid } from "./uuid";

interface Sent {
  path: string;
  token: string | undefined;
  body: Record<string, unknown>;
  keepalive: boolean;
}

// A web API that records what reaches it; `failing` paths answer 500.
function harness(options: { stored?: string | null; diagnostics?: boolean; configured?: boolean } = {}) {
  const sent: Sent[] = [];
  const failing = new Set<string>();
  const storage = new Map<string, string>();
  if (options.stored) storage.set(INSTALLATION_ID_KEY, options.stored);
  const fetch = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    const path = String(url).replace("https://api.test", "");
    const headers = init?.headers as Record<string, string>;
    sent.push({
      path,
      token: headers.Authorization?.replace("Bearer ", ""),
      body: init?.body ? JSON.parse(String(init.body)) : {},
      keepalive: init?.keepalive === true,
    });
    if (failing.has(path)) return new Response('{"success":false}', { status: 500 });
    const data = path.endsWith("optional-diagnostics") ? { enabled: options.diagnostics ?? false } : null;
    return new Response(JSON.stringify({ success: true, data }), { status: 200 });
  });
  let counter = 0;
  const tracker = createAnalyticsTracker({
    api: createWebApiClient({ baseUrl: options.configured === false ? "" : "https://api.test", fetch }),
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => void storage.set(key, value) },
    timers: browserTimers,
    random: (bytes) => bytes.fill(++counter),
    launcherVersion: "0.1.7",
    platform: "windows",
  });
  const batches = () => sent.filter((s) => s.path === "/api/analytics/events");
  const types = (batch: Sent) => (batch.body.events as Array<{ type: string }>).map((e) => e.type);
  const presence = () => sent.filter((s) => s.path === "/api/presence/heartbeat").map((s) => s.body.status);
  return { tracker, sent, failing, storage, fetch, batches, types, presence };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("starting", () => {
  it.each([
    ["none", null, true],
    ["not a UUID", "veldrin", true],
    ["version digit 6", "123e4567-e89b-62d3-a456-426614174000", true],
    ["variant c", "123e4567-e89b-42d3-c456-426614174000", true],
    ["valid upper case", "123E4567-E89B-42D3-A456-426614174000", false],
    ["valid version 1", "123e4567-e89b-12d3-9456-426614174000", false],
  ])("a stored id that is %s", async (_name, stored, isNew) => {
    const h = harness({ stored });
    h.tracker.start("token-1");
    await vi.advanceTimersByTimeAsync(1_500);
    const id = h.storage.get(INSTALLATION_ID_KEY)!;
    expect(isUuid(id)).toBe(true);
    if (!isNew) expect(id).toBe(stored);
    expect(h.types(h.batches()[0]!)).toEqual(isNew ? ["APP_INSTALLED", "APP_STARTED"] : ["APP_STARTED"]);
    expect(h.sent[0]).toMatchObject({
      path: "/api/analytics/install",
      token: "token-1",
      body: { installationId: id, launcherVersion: "0.1.7", platform: "windows" },
    });
    const event = (h.batches()[0]!.body.events as object[])[0]!;
    expect(Object.keys(event)).toEqual([
      "type",
      "installationId",
      "sessionId",
      "launcherVersion",
      "platform",
      "metadata",
    ]);
  });

  it("sends nothing at all without a web API, and drops events while no one is signed in", async () => {
    const unconfigured = harness({ configured: false });
    unconfigured.tracker.start("token-1");
    unconfigured.tracker.track("APP_STARTED");
    const idle = harness();
    idle.tracker.gameStarted("1.0.0");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(unconfigured.fetch).not.toHaveBeenCalled();
    expect(idle.fetch).not.toHaveBeenCalled();
  });
});

describe("queueing and sending", () => {
  it("drops optional events while the preference is off, and keeps them once it is on", async () => {
    const h = harness({ diagnostics: true });
    h.tracker.start("t");
    h.tracker.playRequested(); // before the preference read has answered: dropped
    await vi.advanceTimersByTimeAsync(0);
    h.tracker.playRequested();
    h.tracker.download("DOWNLOAD_FAILED", "1.0.0", "DOWNLOAD_FAILED");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(h.types(h.batches()[0]!)).toEqual([
      "APP_INSTALLED",
      "APP_STARTED",
      "PLAY_BUTTON_CLICKED",
      "DOWNLOAD_FAILED",
    ]);

    const off = harness();
    off.tracker.start("t");
    await vi.advanceTimersByTimeAsync(0);
    off.tracker.playRequested();
    off.tracker.download("DOWNLOAD_FAILED", "1.0.0", "DOWNLOAD_FAILED");
    off.tracker.download("DOWNLOAD_STARTED", "1.0.0");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(off.types(off.batches()[0]!)).toEqual(["APP_INSTALLED", "APP_STARTED", "DOWNLOAD_STARTED"]);
  });

  it("sends the 20th event at once as one batch of 20", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    h.tracker.start("t");
    for (let i = 0; i < 19; i++) h.tracker.track(`E${i}`);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.batches()).toHaveLength(1);
    expect(h.types(h.batches()[0]!)).toHaveLength(20);
  });

  it("retries a failed batch 10 s later, then drains the rest every 1.5 s", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    h.failing.add("/api/analytics/events");
    h.tracker.start("t");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(h.batches()).toHaveLength(1);
    h.failing.clear();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS - 1);
    expect(h.batches()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.types(h.batches()[1]!)).toEqual(["APP_STARTED"]);
  });

  it("keeps at most 100: queueing drops the oldest, a failed batch drops the newest", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    let release: (() => void) | undefined;
    const fetch = h.fetch.getMockImplementation()!;
    h.fetch.mockImplementationOnce((url, init) => fetch(url, init)); // the install registration
    h.fetch.mockImplementationOnce((url, init) => fetch(url, init)); // the preference read
    h.fetch.mockImplementationOnce((url, init) => fetch(url, init)); // the first presence
    h.tracker.start("t");
    h.fetch.mockImplementationOnce(
      (url, init) => new Promise((resolve) => (release = () => resolve(fetch(url, init)))),
    );
    // The first batch (APP_STARTED, E0…E18) waits while 111 more are queued behind it.
    for (let i = 0; i < 130; i++) h.tracker.track(`E${i}`);
    release!();
    for (let i = 0; i < 6; i++) await vi.advanceTimersByTimeAsync(1_500);
    const after = h.batches().slice(1).flatMap(h.types);
    expect(after).toHaveLength(100);
    expect(after[0]).toBe("E30");

    const failing = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    failing.failing.add("/api/analytics/events");
    failing.tracker.start("t");
    for (let i = 0; i < 109; i++) failing.tracker.track(`E${i}`);
    await vi.advanceTimersByTimeAsync(0);
    failing.failing.clear();
    for (let i = 0; i < 6; i++) await vi.advanceTimersByTimeAsync(1_500);
    const resent = failing.batches().slice(1).flatMap(failing.types);
    expect(resent).toHaveLength(100);
    expect(resent[0]).toBe("APP_STARTED");
    expect(resent.at(-1)).toBe("E98"); // E99…E108 were cut when the batch came back
  });

  it("a sign-out sends what is queued with APP_CLOSED, with the old token, kept alive", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    h.tracker.start("old");
    await vi.advanceTimersByTimeAsync(1_500);
    for (let i = 0; i < 5; i++) h.tracker.track(`E${i}`);
    h.tracker.stop();
    await vi.advanceTimersByTimeAsync(0);
    const last = h.batches().at(-1)!;
    expect(h.types(last)).toEqual(["E0", "E1", "E2", "E3", "E4", "APP_CLOSED"]);
    expect(last).toMatchObject({ token: "old", keepalive: true });
  });

  it("never sends a stopped sign-in's leftovers with the next token", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    h.failing.add("/api/analytics/events");
    h.tracker.start("old");
    h.tracker.track("E0");
    h.tracker.stop();
    await vi.advanceTimersByTimeAsync(0);
    h.failing.clear();
    h.tracker.start("new");
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 2);
    const underNew = h
      .batches()
      .filter((b) => b.token === "new")
      .flatMap(h.types);
    expect(underNew).toEqual(["APP_STARTED"]);
  });
});

describe("presence and versions", () => {
  it("reports the activity, ticks every 30 s, and leaves gameVersion out when none is known", async () => {
    const h = harness({ stored: "123e4567-e89b-42d3-a456-426614174000" });
    h.tracker.start("t");
    h.tracker.gameInstallStarted("1.0.0");
    h.tracker.gameInstallFinished("1.0.0", true);
    h.tracker.gameStarted("1.0.0");
    await vi.advanceTimersByTimeAsync(HEARTBEAT_MS);
    h.tracker.error("GAME_LAUNCH", "GAME_PROCESS_FAILED", "1.0.0");
    h.tracker.gameExited("1.0.0");
    await vi.advanceTimersByTimeAsync(HEARTBEAT_MS);
    expect(h.presence()).toEqual([
      "IN_LAUNCHER",
      "DOWNLOADING",
      "IN_LAUNCHER",
      "IN_GAME",
      "IN_GAME",
      "IN_LAUNCHER",
      "IN_LAUNCHER",
    ]);
    const beats = h.sent.filter((s) => s.path === "/api/presence/heartbeat");
    expect(beats[0]!.body).not.toHaveProperty("gameVersion");
    expect(beats[3]!.body.gameVersion).toBe("1.0.0");
    const events = h.batches().flatMap((b) => b.body.events as Array<Record<string, unknown>>);
    expect(events.find((e) => e.type === "APP_STARTED")).not.toHaveProperty("gameVersion");
    expect(events.find((e) => e.type === "GAME_STARTED")).toMatchObject({ gameVersion: "1.0.0", metadata: {} });
  });

  it("reads and writes the optional-diagnostics preference", async () => {
    const h = harness({ diagnostics: true });
    expect(await h.tracker.setOptionalDiagnostics(true)).toBe(false); // no context yet
    h.tracker.start("t");
    expect(await h.tracker.optionalDiagnosticsEnabled("t")).toBe(true);
    h.failing.add("/api/account/privacy/optional-diagnostics");
    expect(await h.tracker.setOptionalDiagnostics(false)).toBe(false);
    expect(await h.tracker.optionalDiagnosticsEnabled("t")).toBe(false);
    h.tracker.playRequested(); // the flag kept its last good value: true
    await vi.advanceTimersByTimeAsync(1_500);
    expect(h.batches().flatMap(h.types)).toContain("PLAY_BUTTON_CLICKED");
  });
});
