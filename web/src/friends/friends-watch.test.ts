import { describe, expect, it, vi } from "vitest";
import { createPageStore } from "../stores/page-store";
import type { Timers } from "../timers";
import type { FriendsApi, FriendsOverview } from "./friends-api";
import { createFriendsStore } from "./friends-store";
import { NEW_MESSAGE_BODY, NEW_MESSAGE_TITLE, OVERVIEW_POLL_MS, watchFriends } from "./friends-watch";

// An overview whose friends hold these unread counts.
const unread = (...counts: number[]): FriendsOverview => ({
  incoming: [],
  outgoing: [],
  friends: counts.map((unreadCount, i) => ({ id: `f${i}`, displayName: `F${i}`, presence: "ONLINE", unreadCount })),
});

// Timers whose interval the test fires by hand.
function manualTimers() {
  const intervals = new Map<number, { run: () => void; ms: number }>();
  let next = 1;
  const timers: Timers = {
    setTimeout: () => 0,
    clearTimeout: () => undefined,
    setInterval: (run, ms) => (intervals.set(next, { run, ms }), next++),
    clearInterval: (handle) => void intervals.delete(handle as number),
  };
  return { timers, intervals, tick: () => [...intervals.values()].forEach((interval) => interval.run()) };
}

// Each load answers the next entry: an overview, or "fail".
function harness(answers: Array<FriendsOverview | "fail">) {
  const queue = [...answers];
  const api = {
    overview: vi.fn(async () => {
      const next = queue.shift();
      if (next === undefined || next === "fail") throw new Error("Unable to load friends.");
      return next;
    }),
  } as unknown as FriendsApi;
  const session = createPageStore<{ accessToken: string | null }>(() => ({ accessToken: "t1" }));
  const store = createFriendsStore({ api, tracker: { track: () => undefined }, session });
  const notify = vi.fn();
  const clock = manualTimers();
  return { store, api, notify, clock };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("new-message notifications", () => {
  const sequences: Array<[string, Array<FriendsOverview | "fail">, number]> = [
    ["a first overview never notifies", [unread(5)], 0],
    ["one rise notifies once, however many messages it adds", [unread(1, 2), unread(1, 3), unread(4, 9)], 2],
    ["a fall and a rise notify at the rise", [unread(4), unread(0), unread(1)], 1],
    ["an unchanged total stays quiet", [unread(2), unread(1, 1), unread(2)], 0],
    ["a failed poll keeps the last total", [unread(3), "fail", unread(3), unread(4)], 1],
  ];

  it.each(sequences)("%s", async (_name, answers, expected) => {
    const h = harness(answers);
    const stop = watchFriends(h.store, h.notify, h.clock.timers, "t1");
    await settle();
    for (let i = 1; i < answers.length; i += 1) {
      h.clock.tick();
      await settle();
    }
    expect(h.api.overview).toHaveBeenCalledTimes(answers.length);
    expect(h.notify).toHaveBeenCalledTimes(expected);
    for (const call of h.notify.mock.calls) expect(call).toEqual([NEW_MESSAGE_TITLE, NEW_MESSAGE_BODY]);
    stop();
  });

  it("loads at once and every 30 s, counts the panel's loads too, and a new token starts over", async () => {
    const h = harness([unread(1), unread(2), unread(5), unread(6)]);
    const stop = watchFriends(h.store, h.notify, h.clock.timers, "t1");
    expect([...h.clock.intervals.values()].map((interval) => interval.ms)).toEqual([OVERVIEW_POLL_MS]);
    await settle();
    await h.store.getState().load("t1"); // the friends panel's own load
    expect(h.notify).toHaveBeenCalledTimes(1);
    stop();
    expect(h.clock.intervals.size).toBe(0);

    // The next sign-in's first overview only sets its baseline.
    const again = watchFriends(h.store, h.notify, h.clock.timers, "t2");
    await settle();
    expect(h.api.overview).toHaveBeenLastCalledWith("t2");
    h.clock.tick();
    await settle();
    expect(h.notify).toHaveBeenCalledTimes(2);
    again();
  });
});
