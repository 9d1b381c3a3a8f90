import { describe, expect, it, vi } from "vitest";
import { createWebApiClient, SERVICE_UNREACHABLE } from "../api/web-api-client";
import { createPageStore } from "../stores/page-store";
import { createFriendsApi, type ChatMessage, type FriendEntry, type FriendsOverview } from "./friends-api";
import { createFriendsStore } from "./friends-store";

const friend = (id: string, unreadCount = 0): FriendEntry => ({
  id,
  displayName: `Friend ${id}`,
  presence: "ONLINE",
  unreadCount,
});
const overview = (friends: FriendEntry[] = []): FriendsOverview => ({ incoming: [], outgoing: [], friends });
const message = (id: string, body = id): ChatMessage => ({ id, senderId: "user-1", body });

type Answer = { status?: number; data?: unknown; error?: string } | (() => Promise<Response>);

// The store over the real client, with a fetch that records each call and answers by
// "METHOD path" (anything else succeeds with no data).
function harness(answers: Record<string, Answer> = {}) {
  const calls: string[] = [];
  const fetch = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    const path = String(url).slice("https://api.test".length);
    const key = `${init?.method} ${path}`;
    const auth = (init?.headers as Record<string, string>).Authorization;
    calls.push(`${key} ${init?.body ?? "-"} ${auth}`);
    const answer = answers[key] ?? {};
    if (typeof answer === "function") return answer();
    const envelope =
      answer.error === undefined
        ? { success: true, data: answer.data ?? null }
        : { success: false, error: { message: answer.error } };
    return new Response(JSON.stringify(envelope), { status: answer.status ?? 200 });
  });
  const api = createFriendsApi(
    createWebApiClient({ baseUrl: "https://api.test", fetch: fetch as typeof globalThis.fetch }),
  );
  const tracked: string[] = [];
  const session = createPageStore<{ accessToken: string | null }>(() => ({ accessToken: "t1" }));
  const store = createFriendsStore({ api, tracker: { track: (type) => void tracked.push(type) }, session });
  return { store, calls, tracked, session, state: () => store.getState() };
}

const networkDown = () => Promise.reject(new TypeError("Failed to fetch"));
const notAnError = () => Promise.reject("offline");

describe("requests", () => {
  it("sign every call and URL-encode the ids in their paths", async () => {
    const odd = friend("a/b c?#");
    const h = harness({
      "GET /api/friends": { data: overview([odd]) },
      "GET /api/friends/a%2Fb%20c%3F%23/messages?limit=60": { data: { messages: [message("m1")] } },
      "POST /api/friends/a%2Fb%20c%3F%23/messages": { status: 201, data: { message: message("m2", " hi ") } },
    });
    await h.state().load("t1");
    await h.state().request("t1", "lyra_vance");
    await h.state().respond("t1", "r/1", true);
    await h.state().respond("t1", 7, false);
    h.state().openConversation(odd);
    await h.state().loadMessages("t1");
    expect(await h.state().send("t1", " hi ")).toBe(true);
    expect(h.calls).toEqual([
      "GET /api/friends - Bearer t1",
      'POST /api/friends/requests {"username":"lyra_vance"} Bearer t1',
      "GET /api/friends - Bearer t1",
      "POST /api/friends/requests/r%2F1/accept {} Bearer t1",
      "GET /api/friends - Bearer t1",
      "POST /api/friends/requests/7/decline {} Bearer t1",
      "GET /api/friends - Bearer t1",
      "GET /api/friends/a%2Fb%20c%3F%23/messages?limit=60 - Bearer t1",
      'POST /api/friends/a%2Fb%20c%3F%23/messages {"body":" hi "} Bearer t1',
    ]);
    expect(h.tracked).toEqual(["FRIEND_REQUEST_SENT", "FRIEND_REQUEST_ACCEPTED"]);
    expect(h.state().messages.map((m) => m.body)).toEqual(["m1", " hi "]);
  });

  it("send without an open conversation asks nothing", async () => {
    const h = harness();
    expect(await h.state().send("t1", "hello")).toBe(false);
    expect(h.calls).toEqual([]);
  });
});

describe("refusals", () => {
  const cases: Array<[string, Answer, string]> = [
    [
      "the service's own sentence",
      { status: 409, error: "You are already friends with this player." },
      "You are already friends with this player.",
    ],
    ["a failure that is not an error object", notAnError, "FALLBACK"],
  ];
  const operations = [
    {
      name: "load",
      key: "GET /api/friends",
      fallback: "Unable to load friends.",
      run: (h: ReturnType<typeof harness>) => h.state().load("t1"),
    },
    {
      name: "request",
      key: "POST /api/friends/requests",
      fallback: "Unable to send request.",
      run: (h: ReturnType<typeof harness>) => h.state().request("t1", "x"),
    },
    {
      name: "respond",
      key: "POST /api/friends/requests/r1/accept",
      fallback: "Unable to update request.",
      run: (h: ReturnType<typeof harness>) => h.state().respond("t1", "r1", true),
    },
    {
      name: "loadMessages",
      key: "GET /api/friends/f1/messages?limit=60",
      fallback: "Unable to load messages.",
      run: (h: ReturnType<typeof harness>) => h.state().loadMessages("t1"),
    },
    {
      name: "send",
      key: "POST /api/friends/f1/messages",
      fallback: "Unable to send message.",
      run: (h: ReturnType<typeof harness>) => h.state().send("t1", "hi"),
    },
  ];

  it.each(operations.flatMap((op) => cases.map(([why, answer, text]) => [op.name, why, op, answer, text] as const)))(
    "%s: %s sets the error and keeps the data",
    async (_name, _why, op, answer, text) => {
      const kept = overview([friend("f1", 2)]);
      const h = harness({ [op.key]: answer });
      h.store.setState({ overview: kept });
      h.state().openConversation(friend("f1"));
      h.store.setState({ messages: [message("old")] });
      const result = await op.run(h);
      expect(h.state()).toMatchObject({
        error: text === "FALLBACK" ? op.fallback : text,
        overview: kept,
        messages: [message("old")],
        loading: false,
        sending: false,
      });
      if (op.name === "request" || op.name === "send") expect(result).toBe(false);
      expect(h.tracked).toEqual([]);
      // A refused request or answer is not followed by a reload.
      expect(h.calls.filter((call) => call.startsWith("GET /api/friends -")).length).toBe(op.name === "load" ? 1 : 0);
    },
  );

  it("an error stands until a load begins or a conversation opens, not after a later success", async () => {
    const h = harness({
      "GET /api/friends": networkDown,
      "GET /api/friends/f1/messages?limit=60": { data: { messages: [] } },
    });
    h.state().openConversation(friend("f1"));
    await h.state().load("t1");
    expect(h.state().error).toBe(SERVICE_UNREACHABLE);
    await h.state().loadMessages("t1");
    expect(h.state().error).toBe(SERVICE_UNREACHABLE);
    h.state().openConversation(friend("f1"));
    expect(h.state().error).toBeNull();
  });
});

describe("stale answers", () => {
  const later = () => {
    let release!: (response: Response) => void;
    const answer = () => new Promise<Response>((resolve) => (release = resolve));
    const send = (data: unknown) => release(new Response(JSON.stringify({ success: true, data })));
    return { answer, send };
  };

  it("messages of a conversation that was left are dropped", async () => {
    const slow = later();
    const h = harness({ "GET /api/friends/f1/messages?limit=60": slow.answer });
    h.state().openConversation(friend("f1"));
    const loading = h.state().loadMessages("t1");
    h.state().openConversation(friend("f2"));
    slow.send({ messages: [message("for f1")] });
    await loading;
    expect(h.state()).toMatchObject({ selectedFriend: friend("f2"), messages: [] });
  });

  it("sign-out empties the store, and an answer that arrives after it is not shown", async () => {
    const slow = later();
    const h = harness({ "GET /api/friends": slow.answer });
    h.store.setState({ overview: overview([friend("f1")]), error: "old" });
    h.state().openConversation(friend("f1"));
    const loading = h.state().load("t1");
    h.session.setState({ accessToken: null });
    slow.send(overview([friend("someone else's")]));
    await loading;
    expect(h.state()).toMatchObject({
      overview: null,
      selectedFriend: null,
      messages: [],
      loading: false,
      sending: false,
      error: null,
    });
  });
});
