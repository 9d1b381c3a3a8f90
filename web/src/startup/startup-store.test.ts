import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { browserTimers } from "../timers";
import {
  createStartupStore,
  doneCount,
  FRIENDS_DETAIL,
  LAUNCHER_DETAIL,
  NOT_CONFIGURED_DETAIL,
  PHASE_SWITCH_MS,
  PREVIEW_DETAIL,
  STEP_TIMEOUT_MS,
  UNREACHABLE_DETAIL,
  type StartupChecks,
} from "./startup-store";

type Step = "health" | "initializeSession" | "queryInstallation" | "latestNews";

function harness(options: { configured?: boolean; failing?: Step; hanging?: Step } = {}) {
  const calls: Step[] = [];
  const check = (step: Step) => () => {
    calls.push(step);
    if (step === options.hanging) return new Promise<never>(() => undefined);
    return step === options.failing
      ? Promise.reject("Installation information could not be read.")
      : Promise.resolve(null);
  };
  const checks: StartupChecks = {
    configured: options.configured ?? true,
    health: check("health"),
    initializeSession: async () => void (await check("initializeSession")()),
    queryInstallation: check("queryInstallation"),
    latestNews: check("latestNews"),
  };
  const store = createStartupStore(checks, browserTimers);
  const rows = () => Object.fromEntries(store.getState().rows.map((row) => [row.id, [row.state, row.detail]]));
  return { store, calls, rows, done: () => doneCount(store.getState().rows) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a start-up run", () => {
  it("ticks every row and enters the launcher 300 ms later", async () => {
    const h = harness();
    await h.store.getState().run();
    expect(h.rows()).toEqual({
      api: ["complete", undefined],
      session: ["complete", undefined],
      launcher: ["complete", LAUNCHER_DETAIL],
      game: ["complete", undefined],
      news: ["complete", undefined],
      friends: ["complete", FRIENDS_DETAIL],
    });
    expect(h.done()).toBe(6);
    expect(h.calls).toEqual(["health", "initializeSession", "queryInstallation", "latestNews"]);
    await vi.advanceTimersByTimeAsync(PHASE_SWITCH_MS - 1);
    expect(h.store.getState().phase).toBe("startup");
    await vi.advanceTimersByTimeAsync(1);
    expect(h.store.getState().phase).toBe("launcher");
  });

  it.each([
    ["health", { api: "failed", session: "pending", news: "pending" }, 0],
    ["initializeSession", { api: "failed", session: "running", launcher: "pending" }, 0],
    ["queryInstallation", { api: "failed", game: "running", launcher: "complete" }, 2],
    ["latestNews", { api: "failed", news: "running", friends: "pending" }, 3],
  ] as const)("a failing %s step fails the service row and stops there", async (failing, states, done) => {
    const h = harness({ failing });
    await h.store.getState().run();
    for (const [id, state] of Object.entries(states)) expect(h.rows()[id]?.[0]).toBe(state);
    expect(h.rows().api).toEqual(["failed", UNREACHABLE_DETAIL]);
    expect(h.done()).toBe(done);
    expect(h.store.getState()).toMatchObject({ running: false, failed: true });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.store.getState().phase).toBe("startup");
  });

  it("gives a step that never answers up after 15 s", async () => {
    const h = harness({ hanging: "latestNews" });
    const run = h.store.getState().run();
    await vi.advanceTimersByTimeAsync(STEP_TIMEOUT_MS - 1);
    expect(h.store.getState().running).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(h.store.getState().failed).toBe(true);
    expect(h.rows().news).toEqual(["running", undefined]);
  });

  it("starts from fresh rows at every try, and the offline preview enters at once", async () => {
    const h = harness({ failing: "latestNews" });
    await h.store.getState().run();
    const retry = h.store.getState().run();
    expect(h.store.getState()).toMatchObject({ running: true, failed: false });
    expect(h.rows().api).toEqual(["running", undefined]);
    expect(h.rows().launcher).toEqual(["pending", undefined]);
    await retry;
    h.store.getState().openOfflinePreview();
    expect(h.store.getState().phase).toBe("launcher");
  });

  it("without a web API skips the service rows and checks only the installation", async () => {
    const h = harness({ configured: false });
    await h.store.getState().run();
    expect(h.rows()).toEqual({
      api: ["skipped", NOT_CONFIGURED_DETAIL],
      session: ["skipped", NOT_CONFIGURED_DETAIL],
      launcher: ["skipped", PREVIEW_DETAIL],
      game: ["complete", undefined],
      news: ["skipped", PREVIEW_DETAIL],
      friends: ["skipped", PREVIEW_DETAIL],
    });
    expect(h.done()).toBe(6);
    expect(h.calls).toEqual(["initializeSession", "queryInstallation"]);

    const failing = harness({ configured: false, failing: "queryInstallation" });
    await failing.store.getState().run();
    expect(failing.rows().api).toEqual(["failed", UNREACHABLE_DETAIL]);
    expect(failing.rows().game).toEqual(["running", undefined]);
    expect(failing.store.getState().failed).toBe(true);
  });
});
