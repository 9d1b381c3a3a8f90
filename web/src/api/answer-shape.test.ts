// Every endpoint the page reads, answered with a well-formed record and with replies that
// break it: a broken reply is that request's failure, never data a view would trip over.
import { describe, expect, it, vi } from "vitest";
import { createAdminApi } from "../admin/admin-api";
import { createFriendsApi } from "../friends/friends-api";
import { createGameService } from "../game/game-service";
import { createNewsApi } from "../news/news-api";
import { createAccountApi } from "./account-api";
import { ApiError } from "./api-error";
import { createWebApiClient, SERVICE_UNAVAILABLE } from "./web-api-client";
import type { Bridge } from "../desktop/bridge";

const user = { id: "user-1", username: "demo_player", displayName: "Demo Player", avatarUrl: null, role: "PLAYER" };
const auth = { user, session: { accessToken: "a", refreshToken: "r" } };
const friendRequest = { id: 7, user: { username: "ash", displayName: "Ash" } };
const friend = { id: "f1", displayName: "Ash", presence: "ONLINE", unreadCount: 0 };
const overview = { incoming: [friendRequest], outgoing: [], friends: [friend] };
const message = { id: 1, senderId: "f1", body: "hi", createdAt: "2026-01-01T00:00:00Z" };
const article = {
  id: 1,
  category: "NEWS",
  title: "T",
  shortDescription: "S",
  content: "C",
  imageUrl: null,
  featured: true,
  publishedAt: "2026-03-12T16:00:00.000Z",
};
const game = { version: "1.0.0", downloadUrl: "https://x/y.zip", size: 10, sha256: "ab", executable: "Veldrin" };
const stats = {
  overview: {
    online: 1,
    peakToday: 1,
    inGame: 0,
    inLauncher: 1,
    downloading: 0,
    away: 0,
    totalAccounts: 2,
    newUsersToday: 0,
    downloadsToday: 0,
    apiHealth: "OK",
  },
  users: { dau: 1, wau: 1, mau: 1, registrationsToday: 0, registrationsWeek: 0, registrationsMonth: 0 },
  downloads: { started: 0, completed: 0, failed: 0, successRate: 0 },
  errors: [{ error_code: "E1", total: 2 }],
  versions: { launcherVersions: [{ version: "0.1.7", percentage: 100 }], gameVersions: [] },
};
const release = { id: 1, version: "1.0.0", download_url: "https://x", status: "DRAFT" };
const content = {
  news: [{ id: 1, title: "T", slug: "t", category: "NEWS", status: "PUBLISHED" }],
  gameReleases: [release],
  launcherReleases: [],
};

// Answers every request with the envelope around the data given for its path.
function apisAnswering(answers: (path: string) => unknown) {
  const fetch = vi.fn(async (url: string) => {
    const path = url.replace("https://api.test", "");
    return new Response(JSON.stringify({ success: true, data: answers(path) }), { status: 200 });
  });
  const client = createWebApiClient({
    baseUrl: "https://api.test",
    fetch: fetch as unknown as typeof globalThis.fetch,
  });
  const bridge = { isDesktop: () => false } as unknown as Bridge;
  return {
    account: createAccountApi(client, { launcherVersion: "0.1.7", platform: "windows" }),
    friends: createFriendsApi(client),
    news: createNewsApi(client),
    admin: createAdminApi(client),
    game: createGameService(bridge, client),
  };
}

type Apis = ReturnType<typeof apisAnswering>;
interface Endpoint {
  name: string;
  call: (apis: Apis) => Promise<unknown>;
  good: unknown;
  broken: Array<[string, unknown]>;
}

const ENDPOINTS: Endpoint[] = [
  {
    name: "sign-in",
    call: (apis) => apis.account.login({ identifier: "a", password: "b", rememberMe: false }),
    good: auth,
    broken: [
      ["a display name that is a number", { ...auth, user: { ...user, displayName: 42 } }],
      ["no user", { session: auth.session }],
      ["a user that is a list", { ...auth, user: [] }],
      ["a role that is null", { ...auth, user: { ...user, role: null } }],
      ["no access token", { user, session: { refreshToken: "r" } }],
      ["nothing", undefined],
    ],
  },
  {
    name: "renewal",
    call: (apis) => apis.account.refresh("r"),
    good: auth,
    broken: [["a user name that is null", { ...auth, user: { ...user, username: null } }]],
  },
  {
    name: "registration",
    call: (apis) =>
      apis.account.register({ username: "u", email: "e", displayName: "d", password: "p", termsAccepted: true }),
    good: auth,
    broken: [["an avatar that is a number", { ...auth, user: { ...user, avatarUrl: 3 } }]],
  },
  {
    name: "profile update",
    call: (apis) => apis.account.updateProfile("a", { displayName: "D", avatarUrl: null }),
    good: { user },
    broken: [
      ["no user", {}],
      ["a display name that is an object", { user: { ...user, displayName: {} } }],
    ],
  },
  {
    name: "friends overview",
    call: (apis) => apis.friends.overview("a"),
    good: overview,
    broken: [
      ["a friend's name that is a number", { ...overview, friends: [{ ...friend, displayName: 5 }] }],
      ["a friend's name that is null", { ...overview, friends: [{ ...friend, displayName: null }] }],
      ["a null friend", { ...overview, friends: [null] }],
      ["requests that are not a list", { ...overview, incoming: {} }],
      ["a request without its user", { ...overview, outgoing: [{ id: 1 }] }],
      ["an unread count that is text", { ...overview, friends: [{ ...friend, unreadCount: "2" }] }],
    ],
  },
  {
    name: "conversation",
    call: (apis) => apis.friends.messages("a", "f1"),
    good: { messages: [message] },
    broken: [
      ["a null message", { messages: [message, null] }],
      ["a body that is a number", { messages: [{ ...message, body: 1 }] }],
      ["messages that are not a list", { messages: "none" }],
    ],
  },
  {
    name: "sent message",
    call: (apis) => apis.friends.send("a", "f1", "hi"),
    good: { message },
    broken: [["no message", {}]],
  },
  {
    name: "news",
    call: (apis) => apis.news.list(),
    good: { articles: [article] },
    broken: [
      ["articles that are not a list", { articles: "soon" }],
      ["a null article", { articles: [null] }],
      ["a title that is a number", { articles: [{ ...article, title: 1 }] }],
      ["a picture that is an object", { articles: [{ ...article, imageUrl: {} }] }],
    ],
  },
  {
    name: "published build",
    call: (apis) => apis.game.fetchLatest(),
    good: { game },
    broken: [
      ["a size that is text", { game: { ...game, size: "10" } }],
      ["a build that is text", { game: "1.0.0" }],
    ],
  },
  {
    name: "statistics",
    call: (apis) => apis.admin.dashboard("a"),
    good: stats,
    broken: [
      ["an overview count that is null", { ...stats, overview: { ...stats.overview, online: null } }],
      ["errors that are not a list", { ...stats, errors: {} }],
      [
        "a version share without its version",
        { ...stats, versions: { launcherVersions: [{ percentage: 1 }], gameVersions: [] } },
      ],
    ],
  },
  {
    name: "content lists",
    call: (apis) => apis.admin.content("a"),
    good: content,
    broken: [
      ["news that is not a list", { ...content, news: null }],
      ["a release whose status is a number", { ...content, gameReleases: [{ ...release, status: 1 }] }],
    ],
  },
];

// The statistics come from five paths; each gives its own part of the record.
function answerFor(endpoint: Endpoint, data: unknown) {
  if (endpoint.name !== "statistics") return () => data;
  return (path: string) => (data as Record<string, unknown>)[path.replace("/api/admin/stats/", "")];
}

async function outcome(promise: Promise<unknown>) {
  try {
    await promise;
    return "passed";
  } catch (error) {
    return error instanceof ApiError ? { status: error.status, message: error.message } : { thrown: error };
  }
}

describe.each(ENDPOINTS)("the $name answer", (endpoint) => {
  it("passes when whole", async () => {
    expect(await outcome(endpoint.call(apisAnswering(answerFor(endpoint, endpoint.good))))).toBe("passed");
  });

  it.each(endpoint.broken)("fails the request with %s", async (_name, data) => {
    expect(await outcome(endpoint.call(apisAnswering(answerFor(endpoint, data))))).toEqual({
      status: 502,
      message: SERVICE_UNAVAILABLE,
    });
  });
});

it("no news and no published build are answers too", async () => {
  const apis = apisAnswering(() => ({}));
  expect(await apis.news.list()).toEqual([]);
  expect(await apis.game.fetchLatest()).toBeNull();
});
