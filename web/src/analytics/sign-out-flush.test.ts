// A sign-out through the page's own wiring: the analytics' last batches leave before the
// sign-out request (which ends the API's session) and hold it back for at most 2 s.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createServices } from "../app/services";
import type { Bridge } from "../desktop/bridge";
import { browserTimers } from "../timers";
import { BATCH_SIZE, INSTALLATION_ID_KEY, STOP_FLUSH_MS } from "./analytics-tracker";
import { BEFORE_QUIT_FUNCTION, onBeforeQuit } from "./before-quit";

interface Sent {
  path: string;
  token: string | undefined;
  types: string[];
  keepalive: boolean;
  at: number;
}

const browser: Bridge = {
  isDesktop: () => false,
  invoke: () => Promise.reject(new Error("not in the launcher")),
  listen: async () => () => undefined,
};

// The page's services on a web API that records what reaches it. Event batches answer at
// once until `hangBatches` is set; from then on they never answer.
function page() {
  const sent: Sent[] = [];
  const control = { hangBatches: false };
  const start = Date.now();
  const fetch = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    const path = String(url).replace("https://api.test", "");
    const body = init?.body ? JSON.parse(String(init.body)) : {};
    const headers = init?.headers as Record<string, string>;
    sent.push({
      path,
      token: headers.Authorization?.replace("Bearer ", ""),
      types: ((body.events ?? []) as Array<{ type: string }>).map((event) => event.type),
      keepalive: init?.keepalive === true,
      at: Date.now() - start,
    });
    if (path === "/api/analytics/events" && control.hangBatches) return new Promise<Response>(() => undefined);
    const user = { id: "u1", username: "demo_player", displayName: "Demo Player", avatarUrl: null, role: "PLAYER" };
    const data = path === "/api/auth/login" ? { user, session: { accessToken: "access-1", refreshToken: "r" } } : null;
    return new Response(JSON.stringify({ success: true, data }), { status: 200 });
  });
  const storage = new Map([[INSTALLATION_ID_KEY, "123e4567-e89b-42d3-a456-426614174000"]]);
  const services = createServices({
    apiBase: "https://api.test",
    fetch,
    bridge: browser,
    timers: browserTimers,
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => void storage.set(key, value) },
    random: (bytes) => bytes.fill(7),
  });
  return { services, sent, control };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("signing out", () => {
  it.each([
    { name: "nothing in flight", inFlight: false, queued: 5, batches: [6] },
    { name: "a batch in flight", inFlight: true, queued: 3, batches: [4] },
    { name: "more than 20 queued", inFlight: true, queued: 45, batches: [20, 20, 6] },
  ])("with $name sends the queue, APP_CLOSED last, before the sign-out", async ({ inFlight, queued, batches }) => {
    for (const answered of [true, false]) {
      const { services, sent, control } = page();
      const { session, tracker } = services;
      await session.getState().login({ identifier: "demo_player", password: "pw", rememberMe: false });
      tracker.start(session.getState().accessToken!); // as the shell does once signed in
      await vi.advanceTimersByTimeAsync(1_500); // APP_STARTED goes out alone
      if (inFlight) {
        control.hangBatches = true;
        for (let i = 0; i < BATCH_SIZE; i++) tracker.track(`F${i}`);
      }
      control.hangBatches = !answered;
      for (let i = 0; i < queued; i++) tracker.track(`E${i}`);
      const before = sent.length;
      const signedOut = session.getState().logout();

      await vi.advanceTimersByTimeAsync(answered ? 0 : STOP_FLUSH_MS - 1);
      const closing = sent.slice(before).filter((s) => s.path === "/api/analytics/events");
      expect(closing.map((s) => s.types.length)).toEqual(batches);
      expect(closing.flatMap((s) => s.types)).toEqual([
        ...Array.from({ length: queued }, (_, i) => `E${i}`),
        "APP_CLOSED",
      ]);
      expect(closing.map((s) => s.token)).toEqual(batches.map(() => "access-1"));
      expect(closing.map((s) => s.keepalive)).toEqual(batches.map((_, i) => i === batches.length - 1));
      const signOut = () => sent.filter((s) => s.path === "/api/auth/logout");
      if (answered) {
        expect(signOut()).toHaveLength(1);
      } else {
        expect(signOut()).toHaveLength(0); // still waiting for the batches
        await vi.advanceTimersByTimeAsync(1);
        expect(signOut()).toHaveLength(1);
      }
      expect(signOut()[0]!.token).toBe("access-1");
      expect(sent.indexOf(signOut()[0]!)).toBeGreaterThan(sent.indexOf(closing.at(-1)!));
      await signedOut;
      expect(session.getState().status).toBe("anonymous");
    }
  });
});

describe("quitting", () => {
  it("the page's quit function sends APP_CLOSED and answers within the same bound", async () => {
    const { services, sent, control } = page();
    const { tracker } = services;
    tracker.start("access-1");
    await vi.advanceTimersByTimeAsync(1_500);
    control.hangBatches = true;
    const target: Record<string, unknown> = {};
    const off = onBeforeQuit(() => tracker.stop(), target);
    let answered = false;
    void (target[BEFORE_QUIT_FUNCTION] as () => Promise<void>)().then(() => (answered = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.at(-1)).toMatchObject({ path: "/api/analytics/events", types: ["APP_CLOSED"], keepalive: true });
    await vi.advanceTimersByTimeAsync(STOP_FLUSH_MS);
    expect(answered).toBe(true);
    off();
    expect(target).not.toHaveProperty(BEFORE_QUIT_FUNCTION);
  });
});
