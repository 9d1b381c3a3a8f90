import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { browserTimers } from "../timers";
import type { GameService } from "./game-service";
import { createGameStore, PROGRESS_DRAW_MS } from "./game-store";
import type { GameDownloadProgress } from "./game-types";

const report = (state: string, bytesDownloaded = 0): GameDownloadProgress => ({
  operation: "INSTALL",
  state,
  bytesDownloaded,
  totalBytes: 1_000_000,
  bytesPerSecond: 0,
  etaSeconds: null,
  message: null,
  error: state === "FAILED" ? "The download failed." : null,
});

async function started() {
  let deliver: (payload: GameDownloadProgress) => void = () => undefined;
  const tracked: string[] = [];
  const service = {
    isDesktop: () => true,
    fetchLatest: async () => null,
    detectInstallation: async () => ({
      state: "NOT_INSTALLED",
      installPath: null,
      installedVersion: null,
      executablePath: null,
      requiredBytes: null,
      availableBytes: null,
      message: null,
    }),
    validateInstallation: async () => ({ state: "REPAIR_REQUIRED" as const, message: null, installedVersion: null }),
    onProgress: async (handler: typeof deliver) => {
      deliver = handler;
      return () => undefined;
    },
    onProcessStatus: async () => () => undefined,
  } as unknown as GameService;
  const tracker = new Proxy({} as AnalyticsTracker, {
    get:
      (_target, name) =>
      (...args: unknown[]) =>
        tracked.push([String(name), ...args].join(" ")),
  });
  const store = createGameStore({ service, tracker, apiConfigured: false, timers: browserTimers });
  await store.getState().initialize();
  const drawn: GameDownloadProgress[] = [];
  store.subscribe((state, before) => {
    if (state.progress !== before.progress && state.progress !== null) drawn.push(state.progress);
  });
  return { store, drawn, tracked, deliver: (payload: GameDownloadProgress) => deliver(payload) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("progress drawing", () => {
  it("draws a stream of reports at most once per interval, the newest one", async () => {
    const h = await started();
    // A report every 2 ms for one second.
    for (let i = 1; i <= 500; i += 1) {
      h.deliver(report("DOWNLOADING", i));
      await vi.advanceTimersByTimeAsync(2);
    }
    await vi.advanceTimersByTimeAsync(PROGRESS_DRAW_MS);
    expect(h.drawn.length).toBeGreaterThan(1);
    expect(h.drawn.length).toBeLessThanOrEqual(1000 / PROGRESS_DRAW_MS + 1);
    expect(h.drawn[0]?.bytesDownloaded).toBe(1);
    expect(h.store.getState().progress?.bytesDownloaded).toBe(500);
    // Every report still counts for the page's events.
    expect(h.tracked.filter((line) => line.startsWith("download DOWNLOAD_STARTED"))).toHaveLength(1);
  });

  it.each(["READY", "FAILED", "CANCELLED", "BROKEN"])(
    "draws a final %s at once; nothing waiting replaces it",
    async (final) => {
      const h = await started();
      h.deliver(report("DOWNLOADING", 1));
      h.deliver(report("DOWNLOADING", 2));
      h.deliver(report("DOWNLOADING", 3));
      h.deliver(report(final, 4));
      expect(h.store.getState().progress).toMatchObject({ state: final, bytesDownloaded: 4 });
      await vi.advanceTimersByTimeAsync(10 * PROGRESS_DRAW_MS);
      expect(h.drawn.map((p) => `${p.state} ${p.bytesDownloaded}`)).toEqual(["DOWNLOADING 1", `${final} 4`]);
    },
  );

  it("draws each new state at once, however short", async () => {
    const h = await started();
    for (const state of ["DOWNLOADING", "PAUSED", "DOWNLOADING", "VERIFYING", "INSTALLING"]) {
      h.deliver(report(state, 1));
      expect(h.store.getState().progress?.state).toBe(state);
    }
    h.deliver(report("INSTALLING", 2));
    expect(h.store.getState().progress?.bytesDownloaded).toBe(1);
    await vi.advanceTimersByTimeAsync(PROGRESS_DRAW_MS);
    expect(h.store.getState().progress?.bytesDownloaded).toBe(2);
  });
});
