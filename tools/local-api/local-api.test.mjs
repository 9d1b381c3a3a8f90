import { after, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { request as httpRequestRaw } from "node:http";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { DEMO_ACCOUNTS, startLocalApi } from "./server.mjs";
import { createPacer, startFileServer } from "./files.mjs";
import { startPageServer } from "./page.mjs";

const PAGE_ORIGIN = "http://127.0.0.1:51234";
const [PLAYER, ADMIN] = DEMO_ACCOUNTS;
const CLIENT = { launcherVersion: "0.1.7", platform: "windows" };
const TOKEN = /^[A-Za-z0-9_-]{43,1261}$/;

const MSG = {
  wrongCredentials: "The username, email or password is incorrect.",
  missingCredentials: "Enter your username or email and your password.",
  missingToken: "Sign in to continue: this request needs an access token.",
  invalidToken: "Your access token is invalid or has expired. Please sign in again.",
  refreshInvalid: "Your session has expired. Please sign in again.",
  invalidJson: "The request body is not valid JSON.",
  notAnObject: "The request body must be a JSON object.",
  limitInvalid: "The limit must be a whole number from 1 to 100.",
  displayNameRequired: "A display name is required.",
};

let api;
before(async () => {
  api = await startLocalApi({ allowedOrigins: [PAGE_ORIGIN] });
});
after(() => api.close());
beforeEach(() => call("POST", "/__control/reset"));

async function call(method, path, { body, raw, token, headers = {}, server = api } = {}) {
  const init = { method, headers: { ...headers } };
  if (token) init.headers.Authorization = `Bearer ${token}`;
  if (raw !== undefined) init.body = raw;
  else if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers["Content-Type"] = "application/json";
  }
  const res = await fetch(server.origin + path, init);
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, headers: res.headers, text, json };
}

const login = (identifier, password, server) =>
  call("POST", "/api/auth/login", { body: { identifier, password, rememberMe: false, ...CLIENT }, server });

async function signIn(account = PLAYER, server = api) {
  const res = await login(account.username, account.password, server);
  assert.equal(res.status, 200);
  return res.json.data.session;
}

function assertFailure(res, status, message, label = "") {
  assert.equal(res.status, status, `${label}: status`);
  assert.deepEqual(res.json, { success: false, error: { message } }, label);
}

const publicUser = ({ id, username, displayName, email, role }) => ({
  id, username, displayName, email, avatarUrl: null, role,
});

test("sign-in takes the user name or the e-mail exactly as sent and refuses anything else", async () => {
  for (const [account, identifier] of [[PLAYER, PLAYER.username], [PLAYER, PLAYER.email], [ADMIN, ADMIN.username]]) {
    const res = await login(identifier, account.password);
    assert.equal(res.status, 200, identifier);
    assert.equal(res.json.success, true);
    assert.deepEqual(res.json.data.user, publicUser(account));
    const { accessToken, refreshToken } = res.json.data.session;
    assert.match(accessToken, TOKEN);
    assert.match(refreshToken, TOKEN);
    assert.notEqual(accessToken, refreshToken);
  }

  const refused = [
    [` ${PLAYER.username} `, PLAYER.password, 401, MSG.wrongCredentials],
    [PLAYER.username.toUpperCase(), PLAYER.password, 401, MSG.wrongCredentials],
    [PLAYER.username, ADMIN.password, 401, MSG.wrongCredentials],
    [PLAYER.username, `${PLAYER.password} `, 401, MSG.wrongCredentials],
    ["nobody@veldrin.test", PLAYER.password, 401, MSG.wrongCredentials],
    [PLAYER.username, "", 400, MSG.missingCredentials],
    [undefined, PLAYER.password, 400, MSG.missingCredentials],
    [PLAYER.username, 12345, 400, MSG.missingCredentials],
  ];
  for (const [identifier, password, status, message] of refused) {
    assertFailure(await login(identifier, password), status, message, `${identifier} / ${password}`);
  }
});

test("registration signs the new account in, and refuses bad or taken fields", async () => {
  const form = {
    username: "tide_walker",
    email: "tide@veldrin.test",
    displayName: "Tide Walker",
    password: "Tidebreak12!", // exactly the 12-character minimum
    termsAccepted: true,
    ...CLIENT,
  };
  const refusals = [
    [{ username: "   " }, 400, "A username is required."],
    [{ username: undefined }, 400, "A username is required."],
    [{ email: "" }, 400, "An email address is required."],
    [{ displayName: undefined }, 400, MSG.displayNameRequired],
    [{ password: "" }, 400, "A password is required."],
    [{ password: "Tidebreak12" }, 400, "The password must be at least 12 characters long."],
    [{ termsAccepted: false }, 400, "You must accept the Terms of Service and Privacy Policy to create an account."],
    [{ termsAccepted: "true" }, 400, "You must accept the Terms of Service and Privacy Policy to create an account."],
    [{ email: "tide.veldrin.test" }, 400, "The email address is not valid."],
    [{ email: "tide@veldrin" }, 400, "The email address is not valid."],
    [{ username: PLAYER.username }, 409, "This username is already taken."],
    [{ email: ADMIN.email }, 409, "An account with this email address already exists."],
  ];
  for (const [change, status, message] of refusals) {
    const res = await call("POST", "/api/auth/register", { body: { ...form, ...change } });
    assertFailure(res, status, message, JSON.stringify(change));
  }
  // None of the refused forms left an account behind.
  assertFailure(await login(form.email, form.password), 401, MSG.wrongCredentials);

  const res = await call("POST", "/api/auth/register", { body: form });
  assert.equal(res.status, 201);
  const { user, session } = res.json.data;
  assert.deepEqual(user, {
    id: user.id, username: form.username, displayName: form.displayName, email: form.email, avatarUrl: null, role: "PLAYER",
  });
  assert.ok(![PLAYER.id, ADMIN.id].includes(user.id));
  assert.match(session.accessToken, TOKEN);
  assert.deepEqual((await call("GET", "/api/user/me", { token: session.accessToken })).json.data.user, user);
  assert.deepEqual((await login(form.email, form.password)).json.data.user, user);
});

test("renewal rotates both tokens and refuses the old refresh token", async () => {
  const first = await signIn();
  const renew = (refreshToken) => call("POST", "/api/auth/refresh", { body: { refreshToken, ...CLIENT } });

  const res = await renew(first.refreshToken);
  assert.equal(res.status, 200);
  assert.deepEqual(res.json.data.user, publicUser(PLAYER));
  const second = res.json.data.session;
  assert.match(second.refreshToken, TOKEN);
  assert.notEqual(second.refreshToken, first.refreshToken);
  assert.notEqual(second.accessToken, first.accessToken);

  assertFailure(await renew(first.refreshToken), 401, MSG.refreshInvalid);
  assertFailure(await call("GET", "/api/user/me", { token: first.accessToken }), 401, MSG.invalidToken);
  assert.equal((await call("GET", "/api/user/me", { token: second.accessToken })).status, 200);
  // An access token is no refresh token.
  assertFailure(await renew(second.accessToken), 401, MSG.refreshInvalid);
  assert.equal((await renew(second.refreshToken)).status, 200);
  assertFailure(await renew(""), 400, "A refresh token is required.");
});

test("sign-out revokes that session's tokens and leaves other sessions alone", async () => {
  const mine = await signIn();
  const other = await signIn();
  assertFailure(await call("POST", "/api/auth/logout", { body: CLIENT }), 401, MSG.missingToken);

  const res = await call("POST", "/api/auth/logout", { token: mine.accessToken, body: CLIENT });
  assert.equal(res.status, 200);
  assert.deepEqual(res.json, { success: true, data: null });

  assertFailure(await call("GET", "/api/user/me", { token: mine.accessToken }), 401, MSG.invalidToken);
  assertFailure(
    await call("POST", "/api/auth/refresh", { body: { refreshToken: mine.refreshToken, ...CLIENT } }),
    401,
    MSG.refreshInvalid,
  );
  assert.equal((await call("GET", "/api/user/me", { token: other.accessToken })).status, 200);
});

test("profile update changes the account for every session and refuses bad fields", async () => {
  const { accessToken } = await signIn();
  const patch = (body, token = accessToken) => call("PATCH", "/api/user/profile", { body, token });

  const res = await patch({ displayName: "Stormcaller", avatarUrl: "https://cdn.veldrin.test/storm.png" });
  assert.equal(res.status, 200);
  const expected = { ...publicUser(PLAYER), displayName: "Stormcaller", avatarUrl: "https://cdn.veldrin.test/storm.png" };
  assert.deepEqual(res.json.data, { user: expected });
  assert.deepEqual((await login(PLAYER.email, PLAYER.password)).json.data.user, expected);

  assert.equal((await patch({ displayName: "Stormcaller", avatarUrl: null })).json.data.user.avatarUrl, null);

  assertFailure(await patch({ displayName: "  ", avatarUrl: null }), 400, MSG.displayNameRequired);
  assertFailure(await patch({ displayName: "X", avatarUrl: 5 }), 400, "The avatar address must be text or null.");
  assertFailure(await patch({ displayName: "X", avatarUrl: null }, null), 401, MSG.missingToken);
  assert.equal((await call("GET", "/api/user/me", { token: accessToken })).json.data.user.displayName, "Stormcaller");
});

test("news answers the seeded articles newest first, filtered by category and cut to the limit", async () => {
  const list = async (query) => {
    const res = await call("GET", `/api/news${query}`);
    assert.equal(res.status, 200, query);
    return res.json.data.articles;
  };
  const all = await list("");
  assert.ok(all.length >= 6 && all.length <= 10);
  for (const article of all) {
    assert.deepEqual(
      Object.keys(article).sort(),
      ["category", "content", "featured", "id", "imageUrl", "publishedAt", "shortDescription", "title"],
    );
    assert.ok(!Number.isNaN(Date.parse(article.publishedAt)));
  }
  assert.deepEqual(new Set(all.map((a) => a.category)), new Set(["PATCH_NOTES", "NEWS", "MAINTENANCE", "EVENTS"]));
  const dates = all.map((a) => Date.parse(a.publishedAt));
  assert.deepEqual(dates, [...dates].sort((a, b) => b - a));
  assert.ok(all.some((a) => a.featured));

  assert.deepEqual(await list("?limit=1"), all.slice(0, 1));
  assert.deepEqual(await list("?category=ALL&limit=4"), all.slice(0, 4));
  const patchNotes = all.filter((a) => a.category === "PATCH_NOTES");
  assert.ok(patchNotes.length >= 2);
  assert.deepEqual(await list("?category=PATCH_NOTES&limit=24"), patchNotes);
  assert.deepEqual(await list("?category=PATCH_NOTES&limit=1"), patchNotes.slice(0, 1));
  assert.deepEqual(await list("?category=OTHER&limit=24"), []);

  for (const limit of ["0", "101", "abc", "1.5", "-1", ""]) {
    assertFailure(await call("GET", `/api/news?limit=${limit}`), 400, MSG.limitInvalid, `limit=${limit}`);
  }
});

test("CORS answers allowed origins only, and never on control routes", async () => {
  const preflight = (origin) =>
    call("OPTIONS", "/api/auth/logout", {
      headers: {
        Origin: origin,
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "authorization, content-type",
      },
    });
  for (const origin of [PAGE_ORIGIN, "veldrin://localhost"]) {
    const res = await preflight(origin);
    assert.equal(res.status, 204, origin);
    assert.equal(res.headers.get("access-control-allow-origin"), origin);
    assert.match(res.headers.get("vary"), /Origin/);
    assert.equal(res.headers.get("access-control-allow-methods"), "GET, POST, PUT, PATCH, DELETE");
    assert.equal(res.headers.get("access-control-allow-headers"), "Authorization, Content-Type, Accept");
    assert.ok(Number(res.headers.get("access-control-max-age")) > 0);
    assert.equal(res.headers.get("access-control-allow-credentials"), null);
  }

  const corsHeaderNames = (res) => [...res.headers.keys()].filter((name) => name.startsWith("access-control-"));
  assert.deepEqual(corsHeaderNames(await preflight("http://127.0.0.1:9")), []);
  assert.deepEqual(corsHeaderNames(await call("GET", "/api/health", { headers: { Origin: "https://elsewhere.test" } })), []);

  const answer = await call("GET", "/api/news?limit=1", { headers: { Origin: PAGE_ORIGIN } });
  assert.equal(answer.headers.get("access-control-allow-origin"), PAGE_ORIGIN);
  assert.equal(answer.headers.get("set-cookie"), null);
  assert.deepEqual(corsHeaderNames(await call("GET", "/__control/requests", { headers: { Origin: PAGE_ORIGIN } })), []);
});

const addScenario = async (scenario) => {
  const res = await call("POST", "/__control/scenario", { body: scenario });
  assert.equal(res.status, 201, JSON.stringify(res.json));
};

test("a one-shot scenario sends its raw HTML error page once, with CORS, then the real answer returns", async () => {
  const page = "<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>";
  await addScenario({ method: "GET", path: "/api/news", status: 500, body: page, contentType: "text/html", once: true });

  const broken = await call("GET", "/api/news?limit=1", { headers: { Origin: PAGE_ORIGIN } });
  assert.equal(broken.status, 500);
  assert.equal(broken.text, page);
  assert.equal(broken.headers.get("content-type"), "text/html");
  assert.equal(broken.headers.get("access-control-allow-origin"), PAGE_ORIGIN);

  const healed = await call("GET", "/api/news?limit=1");
  assert.equal(healed.status, 200);
  assert.equal(healed.json.data.articles.length, 1);
});

test("scenarios match method and path (with the query when given), skip preflights, and last until cleared", async () => {
  await addScenario({ path: "/api/news?limit=1", status: 503, body: { success: false, error: { message: "Down." } } });
  await addScenario({ method: "post", path: "/api/auth/login", status: 500, body: { success: true } });

  for (let round = 0; round < 2; round += 1) {
    assertFailure(await call("GET", "/api/news?limit=1"), 503, "Down.");
  }
  assert.equal((await call("GET", "/api/news?limit=2")).status, 200);
  assert.equal((await call("OPTIONS", "/api/news?limit=1", { headers: { Origin: PAGE_ORIGIN } })).status, 204);
  const login500 = await login(PLAYER.username, PLAYER.password);
  assert.equal(login500.status, 500);
  assert.deepEqual(login500.json, { success: true });
  assert.equal((await call("GET", "/api/auth/login")).status, 405);

  assert.equal((await call("DELETE", "/__control/scenario")).status, 200);
  assert.equal((await call("GET", "/api/news?limit=1")).status, 200);
  assert.equal((await login(PLAYER.username, PLAYER.password)).status, 200);
});

test("a delay-only scenario holds the real answer back", async () => {
  await addScenario({ path: "/api/health", delayMs: 150, once: true });
  const started = performance.now();
  const res = await call("GET", "/api/health");
  assert.ok(performance.now() - started >= 140, "answered before the delay");
  assert.deepEqual(res.json, { success: true, data: { status: "ok" } });
});

test("a dropped request fails in transport and the server keeps answering", async () => {
  await addScenario({ path: "/api/health", drop: true, once: true });
  await assert.rejects(fetch(`${api.origin}/api/health`), TypeError);
  assert.equal((await call("GET", "/api/health")).status, 200);
});

test("close() finishes while a scenario keeps a request hanging", { timeout: 30_000 }, async () => {
  const server = await startLocalApi();
  await call("POST", "/__control/scenario", { server, body: { path: "/api/health", hang: true } });
  const hanging = fetch(`${server.origin}/api/health`).then(() => "answered", () => "cut off");
  // Wait until the request has arrived, so close() really has an open request to cut.
  while ((await call("GET", "/__control/requests", { server })).json.data.length === 0);
  await server.close();
  assert.equal(await hanging, "cut off");
});

test("recorded requests keep API calls in order with their headers and bodies, and reset clears them", async () => {
  const { accessToken } = await signIn();
  await call("OPTIONS", "/api/user/profile", { headers: { Origin: PAGE_ORIGIN, "Access-Control-Request-Method": "PATCH" } });
  await call("PATCH", "/api/user/profile", { token: accessToken, body: { displayName: "Rec", avatarUrl: null } });
  await call("POST", "/api/auth/login", { raw: "{oops", headers: { "Content-Type": "application/json" } });
  await call("GET", "/api/news?category=NEWS&limit=2");

  const recorded = (await call("GET", "/__control/requests")).json.data;
  assert.deepEqual(
    recorded.map(({ method, path }) => `${method} ${path}`),
    ["POST /api/auth/login", "OPTIONS /api/user/profile", "PATCH /api/user/profile", "POST /api/auth/login", "GET /api/news?category=NEWS&limit=2"],
  );
  const [signInCall, preflight, patchCall, badCall, newsCall] = recorded;
  assert.deepEqual(signInCall.body, { identifier: PLAYER.username, password: PLAYER.password, rememberMe: false, ...CLIENT });
  assert.equal(preflight.headers.origin, PAGE_ORIGIN);
  assert.equal(preflight.headers["access-control-request-method"], "PATCH");
  assert.equal(patchCall.headers.authorization, `Bearer ${accessToken}`);
  assert.equal(patchCall.headers["content-type"], "application/json");
  assert.deepEqual(patchCall.body, { displayName: "Rec", avatarUrl: null });
  assert.equal(badCall.body, "{oops");
  assert.equal(newsCall.body, null);

  await call("POST", "/__control/reset");
  assert.deepEqual((await call("GET", "/__control/requests")).json.data, []);
});

test("access tokens expire on command and after their lifetime; renewal still works", async () => {
  const session = await signIn();
  assert.equal((await call("POST", "/__control/expire-access-tokens")).status, 200);
  assertFailure(await call("GET", "/api/user/me", { token: session.accessToken }), 401, MSG.invalidToken);
  const renewed = await call("POST", "/api/auth/refresh", { body: { refreshToken: session.refreshToken, ...CLIENT } });
  assert.equal((await call("GET", "/api/user/me", { token: renewed.json.data.session.accessToken })).status, 200);

  let now = 1_000_000;
  const timed = await startLocalApi({ accessTokenTtlMs: 1000, now: () => now });
  try {
    const { accessToken } = await signIn(PLAYER, timed);
    now += 999;
    assert.equal((await call("GET", "/api/user/me", { token: accessToken, server: timed })).status, 200);
    now += 1;
    assertFailure(await call("GET", "/api/user/me", { token: accessToken, server: timed }), 401, MSG.invalidToken);
  } finally {
    await timed.close();
  }
});

test("bad requests get a fixed sentence and the server keeps answering", async () => {
  const { accessToken } = await signIn();
  const json = { "Content-Type": "application/json" };
  const cases = [
    ["POST", "/api/auth/login", { raw: "{not json", headers: json }, 400, MSG.invalidJson],
    ["POST", "/api/auth/register", { raw: "[1, 2]", headers: json }, 400, MSG.notAnObject],
    ["POST", "/api/auth/refresh", { raw: "null", headers: json }, 400, MSG.notAnObject],
    ["PATCH", "/api/user/profile", { raw: "{", headers: json, token: accessToken }, 400, MSG.invalidJson],
    ["POST", "/api/auth/login", { raw: "x".repeat(1024 * 1024 + 1) }, 413, "The request body is too large."],
    ["GET", "/api/nothing", {}, 404, "This endpoint does not exist."],
    ["GET", "/api/news/", {}, 404, "This endpoint does not exist."],
    ["DELETE", "/api/news", {}, 405, "This method is not allowed for this endpoint."],
    ["GET", "/api/user/me", { headers: { Authorization: "Basic ZGVtbzpkZW1v" } }, 401, MSG.invalidToken],
    ["GET", "/api/user/me", { token: "not-a-token-we-issued" }, 401, MSG.invalidToken],
    ["POST", "/__control/scenario", { raw: "{x", headers: json }, 400, MSG.invalidJson],
    ["POST", "/__control/scenario", { body: { path: "api/news" } }, 400, 'A scenario needs a "path" that starts with "/".'],
    ["POST", "/__control/scenario", { body: { path: "/api/news", status: 99 } }, 400, 'The scenario "status" must be a whole number from 200 to 599.'],
    ["POST", "/__control/scenario", { body: { path: "/api/news", delayMs: "5" } }, 400, 'The scenario "delayMs" must be a number of milliseconds from 0 to 600000.'],
    ["POST", "/__control/scenario", { body: { path: "/api/news", drop: true, hang: true } }, 400, "A scenario cannot both drop and hang a request."],
    ["GET", "/__control/nothing", {}, 404, "This endpoint does not exist."],
  ];
  for (const [method, path, options, status, message] of cases) {
    assertFailure(await call(method, path, options), status, message, `${method} ${path}`);
  }
  assert.equal((await call("DELETE", "/api/news")).headers.get("allow"), "GET");
  assert.equal((await call("GET", "/api/health")).status, 200);
  assert.equal((await call("GET", "/api/news?limit=1")).status, 200);
});

test("reset returns to the seeded accounts and drops sessions and scenarios", async () => {
  const { accessToken } = await signIn();
  await call("PATCH", "/api/user/profile", { token: accessToken, body: { displayName: "Changed", avatarUrl: "x" } });
  await call("POST", "/api/auth/register", {
    body: { username: "temp_user", email: "temp@veldrin.test", displayName: "Temp", password: "Temporary1234", termsAccepted: true },
  });
  await addScenario({ path: "/api/health", status: 500, body: "down" });

  await call("POST", "/__control/reset");
  assertFailure(await call("GET", "/api/user/me", { token: accessToken }), 401, MSG.invalidToken);
  assertFailure(await login("temp_user", "Temporary1234"), 401, MSG.wrongCredentials);
  assert.deepEqual((await login(PLAYER.username, PLAYER.password)).json.data.user, publicUser(PLAYER));
  assert.equal((await call("GET", "/api/health")).status, 200);
});

// The server run as a program, once it has printed the demo accounts (its last line).
async function startProgram(t, args) {
  const script = fileURLToPath(new URL("./server.mjs", import.meta.url));
  const child = spawn(process.execPath, [script, ...args], { stdio: ["ignore", "pipe", "inherit"] });
  const exited = once(child, "exit");
  t.after(() => child.exitCode === null && child.kill("SIGKILL"));
  let output = "";
  await new Promise((resolve, reject) => {
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      output += chunk;
      if (output.includes(ADMIN.password)) resolve();
    });
    exited.then(() => reject(new Error(`exited before printing the accounts: ${output}`)));
  });
  return { child, exited, output };
}

test("run directly, it prints its address and the demo accounts and stops on SIGTERM", async (t) => {
  const { child, exited, output } = await startProgram(t, ["--port", "0", "--allow-origin", PAGE_ORIGIN]);

  const [firstLine] = output.split("\n");
  const match = /^Local web API on (http:\/\/127\.0\.0\.1:(\d+))$/.exec(firstLine);
  assert.ok(match, firstLine);
  for (const account of DEMO_ACCOUNTS) {
    assert.ok(output.includes(`${account.username} / ${account.password}`));
  }
  const res = await call("OPTIONS", "/api/health", { server: { origin: match[1] }, headers: { Origin: PAGE_ORIGIN } });
  assert.equal(res.headers.get("access-control-allow-origin"), PAGE_ORIGIN);

  child.kill("SIGTERM");
  const [code] = await exited;
  assert.equal(code, 0);
});

test("with a state file, accounts, their privacy preference and sessions outlive a restart", async () => {
  const folder = mkdtempSync(join(tmpdir(), "local-api-state-"));
  const stateFile = join(folder, "state.json");
  try {
    const first = await startLocalApi({ stateFile });
    const body = { username: "kept", email: "kept@veldrin.test", displayName: "Kept", password: "a-long-password-1", termsAccepted: true, ...CLIENT };
    assert.equal((await call("POST", "/api/auth/register", { body, server: first })).status, 201);
    const session = await signIn(PLAYER, first);
    const privacy = { token: session.accessToken, body: { enabled: true }, server: first };
    assert.equal((await call("PUT", "/api/account/privacy/optional-diagnostics", privacy)).status, 200);
    await first.close();
    assert.equal(statSync(stateFile).mode & 0o777, 0o600);

    const second = await startLocalApi({ stateFile });
    try {
      const renewed = await call("POST", "/api/auth/refresh", { body: { refreshToken: session.refreshToken, ...CLIENT }, server: second });
      assert.equal(renewed.status, 200);
      const read = { token: renewed.json.data.session.accessToken, server: second };
      assert.equal((await call("GET", "/api/account/privacy/optional-diagnostics", read)).json.data.enabled, true);
      assert.equal((await login("kept", "a-long-password-1", second)).status, 200);
    } finally {
      await second.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

const RELEASE = {
  version: "1.4.2",
  downloadUrl: "https://127.0.0.1:47811/releases/veldrin-1.4.2.zip",
  size: 8622,
  sha256: "a".repeat(64),
  executable: "veldrin-demo/veldrin",
};

test("the game version needs no token: none by default, else the published release, which reset restores", async () => {
  assert.deepEqual((await call("GET", "/api/game/version")).json, { success: true, data: { game: null } });

  const published = await startLocalApi({ game: RELEASE });
  try {
    const version = async () => (await call("GET", "/api/game/version", { server: published })).json.data;
    assert.deepEqual(await version(), { game: RELEASE });
    // Taken as given, so a test can publish a release the launcher refuses.
    const broken = { ...RELEASE, downloadUrl: "http://127.0.0.1/plain.zip", extra: 1 };
    assert.equal((await call("POST", "/__control/game", { server: published, body: { game: broken } })).status, 200);
    assert.deepEqual(await version(), { game: broken });
    await call("POST", "/__control/game", { server: published, body: { game: null } });
    assert.deepEqual(await version(), { game: null });
    await call("POST", "/__control/reset", { server: published });
    assert.deepEqual(await version(), { game: RELEASE });
  } finally {
    await published.close();
  }
  for (const body of [{}, { game: "1.4.2" }, { game: [RELEASE] }]) {
    assertFailure(await call("POST", "/__control/game", { body }), 400, 'Give {"game": a release description object, or null}.', JSON.stringify(body));
  }
});

test("installs, event batches and heartbeats need a token and are recorded in order with the sending account", async () => {
  const player = (await signIn()).accessToken;
  const admin = (await signIn(ADMIN)).accessToken;
  const install = { installationId: "3f2b7c1e-0d4a-4b8e-9c55-1a2b3c4d5e6f", launcherVersion: "0.1.7", platform: "windows" };
  const event = (type) => ({ type, installationId: install.installationId, sessionId: "s-1", launcherVersion: "0.1.7", platform: "windows", metadata: {} });
  const twenty = Array.from({ length: 20 }, (_, i) => event(`E${i + 1}`));

  const refused = [
    ["/api/analytics/install", install, undefined, 401, MSG.missingToken],
    ["/api/analytics/events", { events: [event("A")] }, undefined, 401, MSG.missingToken],
    ["/api/presence/heartbeat", { status: "IN_LAUNCHER" }, "stale", 401, MSG.invalidToken],
    ["/api/analytics/install", { ...install, installationId: " " }, player, 400, "An installation needs installationId, launcherVersion and platform as text."],
    ["/api/analytics/events", { events: [] }, player, 400, "A batch holds 1 to 20 events."],
    ["/api/analytics/events", { events: [...twenty, event("E21")] }, player, 400, "A batch holds 1 to 20 events."],
    ["/api/analytics/events", { events: event("A") }, player, 400, "A batch holds 1 to 20 events."],
    ["/api/analytics/events", { events: [event("A"), { metadata: {} }] }, player, 400, "Each event must be an object with a type."],
    ["/api/presence/heartbeat", { installationId: install.installationId }, player, 400, "A heartbeat needs a status."],
  ];
  for (const [path, body, token, status, message] of refused) {
    assertFailure(await call("POST", path, { body, token }), status, message, `${path} ${JSON.stringify(body).slice(0, 60)}`);
  }

  const heartbeat = { status: "IN_GAME", installationId: install.installationId, sessionId: "s-1", launcherVersion: "0.1.7", gameVersion: "1.4.2" };
  for (const [path, body, token] of [
    ["/api/analytics/install", install, player],
    ["/api/analytics/events", { events: [event("APP_STARTED"), event("GAME_STARTED")] }, player],
    ["/api/presence/heartbeat", heartbeat, player],
    ["/api/analytics/events", { events: twenty }, admin],
  ]) {
    assert.deepEqual((await call("POST", path, { body, token })).json, { success: true, data: null }, path);
  }

  const recorded = (await call("GET", "/__control/analytics")).json.data;
  assert.deepEqual(recorded.installs, [{ userId: PLAYER.id, body: install }]);
  assert.deepEqual(recorded.heartbeats, [{ userId: PLAYER.id, body: heartbeat }]);
  assert.deepEqual(recorded.events.slice(0, 3), [
    { userId: PLAYER.id, batch: 1, event: event("APP_STARTED") },
    { userId: PLAYER.id, batch: 1, event: event("GAME_STARTED") },
    { userId: ADMIN.id, batch: 2, event: event("E1") },
  ]);
  assert.deepEqual(recorded.events.slice(2).map((entry) => entry.event.type), twenty.map((e) => e.type));

  await call("POST", "/__control/reset");
  assert.deepEqual((await call("GET", "/__control/analytics")).json.data, { installs: [], events: [], heartbeats: [] });
});

test("optional diagnostics are off until the account turns them on, per account", async () => {
  const path = "/api/account/privacy/optional-diagnostics";
  const player = (await signIn()).accessToken;
  const admin = (await signIn(ADMIN)).accessToken;
  const enabled = async (token) => (await call("GET", path, { token })).json.data.enabled;
  assert.equal(await enabled(player), false);

  assert.deepEqual((await call("PUT", path, { token: player, body: { enabled: true } })).json, { success: true, data: { enabled: true } });
  assert.equal(await enabled(player), true);
  assert.equal(await enabled((await signIn()).accessToken), true, "another session of the same account");
  assert.equal(await enabled(admin), false);

  assertFailure(await call("PUT", path, { token: player, body: { enabled: "false" } }), 400, 'The setting "enabled" must be true or false.');
  assertFailure(await call("PUT", path, { body: { enabled: false } }), 401, MSG.missingToken);
  assertFailure(await call("GET", path), 401, MSG.missingToken);
  assert.equal(await enabled(player), true);

  await call("POST", "/__control/reset");
  assert.equal(await enabled((await signIn()).accessToken), false);
});

// GET or HEAD over TLS, trusting only `ca` (when given).
function httpsGet(url, { ca, method = "GET" } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(url, { method, ca }, (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on("error", reject);
    req.end();
  });
}

// A folder of its own (removed after the test) with a self-signed certificate for 127.0.0.1
// in cert.pem and key.pem; gives the path of a name in it.
function demoFolder(t) {
  const folder = mkdtempSync(join(tmpdir(), "local-api-demo-"));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const file = (name) => join(folder, name);
  execFileSync("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
    "-keyout", file("key.pem"), "-out", file("cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName = IP:127.0.0.1"], { stdio: "ignore" });
  return file;
}

test("with a demo release, the program publishes its game and serves its files over TLS from a CA of its own", async (t) => {
  const file = demoFolder(t);
  const archive = Buffer.from("PK\u0003\u0004 a small archive");
  writeFileSync(file("game.zip"), archive);
  writeFileSync(file("demo-release.json"), JSON.stringify({
    game: RELEASE,
    update: { version: "0.1.8" },
    files: {
      port: 0,
      certificate: file("cert.pem"),
      key: file("key.pem"),
      routes: [{ path: "/releases/game.zip", file: file("game.zip"), contentType: "application/zip" }],
    },
  }));

  const { child, exited, output } = await startProgram(t, ["--port", "0", "--demo-release", file("demo-release.json")]);
  const api = { origin: /^Local web API on (\S+)$/m.exec(output)[1] };
  const files = /^Demo files on (https:\/\/127\.0\.0\.1:\d+): game 1\.4\.2, launcher update 0\.1\.8$/m.exec(output)?.[1];
  assert.ok(files, output);
  assert.deepEqual((await call("GET", "/api/game/version", { server: api })).json.data, { game: RELEASE });

  const ca = readFileSync(file("cert.pem"));
  const got = await httpsGet(`${files}/releases/game.zip`, { ca });
  assert.equal(got.status, 200);
  assert.equal(got.headers["content-type"], "application/zip");
  assert.equal(got.headers["content-length"], String(archive.length));
  assert.deepEqual(got.body, archive);
  const head = await httpsGet(`${files}/releases/game.zip`, { ca, method: "HEAD" });
  assert.equal(head.headers["content-length"], String(archive.length));
  assert.equal(head.body.length, 0);
  assert.equal((await httpsGet(`${files}/releases/other.zip`, { ca })).status, 404);
  assert.equal((await httpsGet(`${files}/releases/game.zip`, { ca, method: "DELETE" })).status, 405);
  // Only a client that trusts the CA gets through.
  await assert.rejects(httpsGet(`${files}/releases/game.zip`), { code: "DEPTH_ZERO_SELF_SIGNED_CERT" });

  child.kill("SIGTERM");
  assert.equal((await exited)[0], 0);
});

test("a paced send keeps to its rate, makes up for late timers and gains no burst from a stalled client", () => {
  let clock = 0;
  const pace = createPacer(1000, () => clock); // a byte a millisecond
  const sends = [
    { at: 0, wait: 100 },
    { at: 100, wait: 100 }, // on time
    { at: 210, wait: 90 }, // a timer 10 ms late: the next wait is shorter
    { at: 5000, wait: 50 }, // after a stall: no more than the slack of credit
    { at: 5050, wait: 100 }, // then the plain pace again
  ];
  for (const { at, wait } of sends) {
    clock = at;
    assert.equal(pace(100), wait, `a chunk of 100 bytes at ${at} ms`);
  }
});

// The time a whole GET takes, with its body.
async function timedGet(url, ca) {
  const started = performance.now();
  const got = await httpsGet(url, { ca });
  return { ...got, ms: performance.now() - started };
}

test("the file server sends at its pace when it has one, and a client that leaves early stops only its own send", async (t) => {
  const file = demoFolder(t);
  const content = randomBytes(256 * 1024);
  writeFileSync(file("game.zip"), content);
  const routes = [{ path: "/game.zip", file: file("game.zip"), contentType: "application/zip" }];
  const options = { certificate: file("cert.pem"), key: file("key.pem"), routes };
  const ca = readFileSync(file("cert.pem"));
  const paced = await startFileServer({ ...options, bytesPerSecond: 1024 * 1024 });
  t.after(() => paced.close());

  // 256 KiB at 1 MiB/s goes in four 64 KiB chunks, each followed by its quarter of the time.
  // The client has the whole body once the last chunk is in, after three of those waits
  // (187.5 ms), however fast it reads; timers may fire a millisecond early.
  const got = await timedGet(`${paced.origin}/game.zip`, ca);
  assert.equal(got.status, 200);
  assert.equal(got.headers["content-length"], String(content.length));
  assert.deepEqual(got.body, content);
  assert.ok(got.ms >= 185, `took ${got.ms} ms`);

  await new Promise((resolve, reject) => {
    const req = request(`${paced.origin}/game.zip`, { ca }, (res) => res.once("data", () => { req.destroy(); resolve(); }));
    req.on("error", (error) => (error.code === "ECONNRESET" ? resolve() : reject(error)));
    req.end();
  });
  assert.deepEqual((await httpsGet(`${paced.origin}/game.zip`, { ca })).body, content);
});

// A plain http request sent with its target exactly as given (fetch would tidy it).
function httpRequest(origin, target, method = "GET") {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(origin);
    const req = httpRequestRaw({ hostname, port, path: target, method }, (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
    });
    req.on("error", reject);
    req.end();
  });
}

test("the page server answers its files, index.html for the page's routes, and nothing outside its folder", async (t) => {
  const folder = mkdtempSync(join(tmpdir(), "local-api-page-"));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const root = join(folder, "dist");
  mkdirSync(join(root, "assets"), { recursive: true });
  const index = "<!doctype html><title>Veldrin Launcher</title>";
  writeFileSync(join(root, "index.html"), index);
  writeFileSync(join(root, "assets", "app.js"), "console.log(1);");
  writeFileSync(join(folder, "secret.txt"), "not for the browser");
  const page = await startPageServer({ root });
  t.after(() => page.close());

  const cases = [
    { target: "/", status: 200, type: "text/html; charset=utf-8", body: index },
    { target: "/admin", status: 200, type: "text/html; charset=utf-8", body: index },
    { target: "/admin/?tab=content", status: 200, type: "text/html; charset=utf-8", body: index },
    { target: "/assets/app.js", status: 200, type: "text/javascript; charset=utf-8", body: "console.log(1);" },
    { target: "/assets/missing.js", status: 404 },
    { target: "/../secret.txt", status: 404 },
    { target: "/%2e%2e/secret.txt", status: 404 },
    { target: "/assets%2f..%2f..%2fsecret.txt", status: 404 },
    { target: "/%E0%A4%A", status: 404 },
  ];
  for (const { target, status, type, body } of cases) {
    const got = await httpRequest(page.origin, target);
    assert.equal(got.status, status, target);
    if (type) assert.equal(got.headers["content-type"], type, target);
    if (body) assert.equal(got.body, body, target);
    assert.ok(!got.body.includes("not for the browser"), target);
  }
  const head = await httpRequest(page.origin, "/admin", "HEAD");
  assert.equal(head.headers["content-length"], String(index.length));
  assert.equal(head.body, "");
  assert.equal((await httpRequest(page.origin, "/admin", "POST")).status, 405);
});

test("with a demo release that paces its files and serves the page, the program allows the page's origin", async (t) => {
  const file = demoFolder(t);
  mkdirSync(file("dist"));
  writeFileSync(file("dist/index.html"), "<!doctype html>");
  const content = randomBytes(256 * 1024);
  writeFileSync(file("game.zip"), content);
  writeFileSync(file("demo-release.json"), JSON.stringify({
    game: RELEASE,
    update: { version: "0.1.8" },
    page: { port: 0, root: file("dist") },
    files: {
      port: 0,
      bytesPerSecond: 1024 * 1024,
      certificate: file("cert.pem"),
      key: file("key.pem"),
      routes: [{ path: "/game.zip", file: file("game.zip"), contentType: "application/zip" }],
    },
  }));

  const { child, exited, output } = await startProgram(t, ["--port", "0", "--demo-release", file("demo-release.json")]);
  const api = { origin: /^Local web API on (\S+)$/m.exec(output)[1] };
  const files = /^Demo files on (\S+):/m.exec(output)[1];
  const pageOrigin = /^Demo page for a browser on (http:\/\/127\.0\.0\.1:\d+) \(administration: \1\/admin\)$/m.exec(output)?.[1];
  assert.ok(pageOrigin, output);
  assert.equal((await httpRequest(pageOrigin, "/admin")).body, "<!doctype html>");
  const preflight = await call("OPTIONS", "/api/admin/content", {
    server: api,
    headers: { Origin: pageOrigin, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "authorization" },
  });
  assert.equal(preflight.headers.get("access-control-allow-origin"), pageOrigin);
  const got = await timedGet(`${files}/game.zip`, readFileSync(file("cert.pem")));
  assert.deepEqual(got.body, content);
  // The same 256 KiB at 1 MiB/s as the file server's own pace test: three waits, 187.5 ms.
  assert.ok(got.ms >= 185, `took ${got.ms} ms`);

  child.kill("SIGTERM");
  assert.equal((await exited)[0], 0);
});

const overviewOf = async (token) => (await call("GET", "/api/friends", { token })).json.data;
const names = (list) => list.map((entry) => entry.user?.username ?? entry.displayName);

test("the seeded friend graph: requests both ways, friends with presence and unread counts, all behind a token", async () => {
  const player = (await signIn()).accessToken;
  const seen = await overviewOf(player);
  assert.deepEqual(seen.incoming, [
    { id: "request-1", user: { id: "seed-mira", username: "mira_vale", displayName: "Mira Vale" } },
    { id: "request-2", user: { id: "seed-oren", username: "oren_black", displayName: "Oren Blackwood" } },
  ]);
  assert.deepEqual(names(seen.outgoing), ["sela_frost"]);
  assert.deepEqual(
    seen.friends.map(({ displayName, presence, unreadCount }) => [displayName, presence, unreadCount]),
    [
      ["Aria Stormwind", "ONLINE", 2],
      ["Brann Ashford", "IN_GAME", 1],
      ["Kaela Moss", "AWAY", 0],
      ["Tobin Reed", "OFFLINE", 0],
      [ADMIN.displayName, "OFFLINE", 0],
    ],
  );
  // An account's presence follows its sessions and its last heartbeat.
  const admin = (await signIn(ADMIN)).accessToken;
  assert.equal((await overviewOf(player)).friends[4].presence, "ONLINE");
  await call("POST", "/api/presence/heartbeat", { token: admin, body: { status: "IN_GAME" } });
  assert.equal((await overviewOf(player)).friends[4].presence, "IN_GAME");
  assert.deepEqual(names((await overviewOf(admin)).friends), [PLAYER.displayName]);

  for (const [method, path] of [
    ["GET", "/api/friends"],
    ["POST", "/api/friends/requests"],
    ["POST", "/api/friends/requests/request-1/accept"],
    ["GET", "/api/friends/seed-aria/messages"],
    ["POST", "/api/friends/seed-aria/messages"],
  ]) {
    assertFailure(await call(method, path, { body: method === "POST" ? {} : undefined }), 401, MSG.missingToken, path);
  }
});

test("a friend request goes by exact username; the receiver accepts or declines it", async () => {
  const player = (await signIn()).accessToken;
  const request = (token, username) => call("POST", "/api/friends/requests", { token, body: { username } });
  const refused = [
    ["   ", 400, "Enter the exact username of the player to add."],
    [42, 400, "Enter the exact username of the player to add."],
    [" lyra_vance ", 404, "No player has this username."],
    ["LYRA_VANCE", 404, "No player has this username."],
    [PLAYER.username, 400, "You cannot send a friend request to yourself."],
    ["aria_storm", 409, "You are already friends with this player."],
    ["sela_frost", 409, "You have already sent this player a friend request."],
    ["mira_vale", 409, "This player has already sent you a friend request."],
  ];
  for (const [username, status, message] of refused) {
    assertFailure(await request(player, username), status, message, String(username));
  }
  const sent = await request(player, "lyra_vance");
  assert.equal(sent.status, 201);
  assert.deepEqual(names((await overviewOf(player)).outgoing), ["sela_frost", "lyra_vance"]);

  // Between two accounts: only the receiver can answer, and friends then see each other.
  const form = { username: "tide_walker", email: "tide@veldrin.test", displayName: "Tide Walker", password: "Tidebreak12!", termsAccepted: true };
  const tide = (await call("POST", "/api/auth/register", { body: form })).json.data.session.accessToken;
  const { id } = (await request(player, "tide_walker")).json.data.request;
  const answer = (token, requestId, verb) => call("POST", `/api/friends/requests/${encodeURIComponent(requestId)}/${verb}`, { token, body: {} });
  assertFailure(await answer(player, id, "accept"), 404, "This friend request does not exist.", "the sender");
  assertFailure(await answer(tide, "request 1/../x", "accept"), 404, "This friend request does not exist.", "odd id");
  assert.deepEqual((await answer(tide, id, "accept")).json, { success: true, data: null });
  assert.deepEqual(names((await overviewOf(tide)).friends), [PLAYER.displayName]);
  assert.ok(names((await overviewOf(player)).friends).includes("Tide Walker"));
  assertFailure(await answer(tide, id, "accept"), 404, "This friend request does not exist.", "answered twice");

  assert.equal((await answer(player, "request-1", "accept")).status, 200);
  assert.equal((await answer(player, "request-2", "decline")).status, 200);
  const after = await overviewOf(player);
  assert.deepEqual(after.incoming, []);
  assert.ok(names(after.friends).includes("Mira Vale"));
  assert.ok(!names(after.friends).includes("Oren Blackwood"));
});

test("a conversation reads oldest first and clears its unread count; sending keeps the text as typed", async () => {
  const player = (await signIn()).accessToken;
  const read = (friendId, query = "?limit=60") => call("GET", `/api/friends/${friendId}/messages${query}`, { token: player });
  const send = (friendId, body) => call("POST", `/api/friends/${friendId}/messages`, { token: player, body: { body } });
  const unread = async () => (await overviewOf(player)).friends.map((friend) => friend.unreadCount);

  const latest = (await read("seed-aria", "?limit=2")).json.data.messages;
  assert.deepEqual(latest.map(({ senderId, body }) => [senderId, body]), [
    ["seed-aria", "Great, we start at 20:00 by the ferry."],
    ["seed-aria", "Bring storm resist potions!"],
  ]);
  assert.deepEqual(await unread(), [0, 1, 0, 0, 0], "every unread message of the conversation, not only those shown");

  const sent = await send("seed-aria", "  see you there  ");
  assert.equal(sent.status, 201);
  assert.deepEqual(sent.json.data.message, { id: sent.json.data.message.id, senderId: PLAYER.id, body: "  see you there  ", createdAt: sent.json.data.message.createdAt });
  assert.deepEqual((await read("seed-aria")).json.data.messages.at(-1), sent.json.data.message);

  // The control route makes a friend write, as the tests' way to make unread counts grow.
  const control = (body) => call("POST", "/__control/friends/message", { body });
  assert.equal((await control({ from: "brann", to: PLAYER.username, body: "<b>ready?</b>" })).status, 201);
  assert.deepEqual(await unread(), [0, 2, 0, 0, 0]);
  assertFailure(await control({ from: "lyra_vance", to: PLAYER.username, body: "hi" }), 409, "This player is not on your friends list.");
  assertFailure(await control({ from: "nobody", to: PLAYER.username, body: "hi" }), 404, "No player has this username.");
  assertFailure(await control({ to: PLAYER.username, body: "hi" }), 400, 'Give {"from", "to", "body"}: the usernames of two friends and the message text.');

  const refused = [
    [() => read("seed-lyra"), 404, "This player is not on your friends list."],
    [() => send("seed-mira", "hi"), 404, "This player is not on your friends list."],
    [() => read("seed-aria", "?limit=0"), 400, "The limit must be a whole number from 1 to 100."],
    [() => send("seed-aria", "   "), 400, "Write a message before sending."],
    [() => send("seed-aria", "x".repeat(1001)), 400, "A message holds at most 1,000 characters."],
  ];
  for (const [attempt, status, message] of refused) assertFailure(await attempt(), status, message, message);
  assert.equal((await send("seed-aria", "x".repeat(1000))).status, 201);

  await call("POST", "/__control/reset");
  const fresh = (await signIn()).accessToken;
  assert.deepEqual((await overviewOf(fresh)).friends.map((friend) => friend.unreadCount), [2, 1, 0, 0, 0]);
});

const ADMIN_ROUTES = [
  ["GET", "/api/admin/stats/overview"],
  ["GET", "/api/admin/stats/users"],
  ["GET", "/api/admin/stats/downloads"],
  ["GET", "/api/admin/stats/errors"],
  ["GET", "/api/admin/stats/versions"],
  ["GET", "/api/admin/content"],
  ["POST", "/api/admin/content/news"],
  ["POST", "/api/admin/content/game-releases"],
  ["POST", "/api/admin/content/launcher-releases"],
  ["POST", "/api/admin/content/news/108/publish"],
  ["POST", "/api/admin/content/news/108/unpublish"],
];

test("every administration route needs a token and the ADMIN role, and a refusal changes nothing", async () => {
  const player = (await signIn()).accessToken;
  for (const [method, path] of ADMIN_ROUTES) {
    const body = method === "POST" ? {} : undefined;
    assertFailure(await call(method, path, { body }), 401, MSG.missingToken, path);
    assertFailure(await call(method, path, { body, token: player }), 403, "Administrator access is required for this request.", path);
  }
  assert.equal((await call("GET", "/api/news")).json.data.articles[0].id, 108);
});

test("statistics are counted from the sign-ins, registrations, sessions, heartbeats, installs and events recorded", async () => {
  const DAY = 24 * 60 * 60 * 1000;
  const NOW = Date.parse("2026-12-16T12:00:00.000Z");
  let clock = NOW;
  const server = await startLocalApi({ now: () => clock });
  try {
    const register = async (username) => {
      const form = { username, email: `${username}@veldrin.test`, displayName: username, password: "Tidebreak12!", termsAccepted: true, ...CLIENT };
      return (await call("POST", "/api/auth/register", { body: form, server })).json.data.session.accessToken;
    };
    clock = NOW - 20 * DAY;
    await register("old_timer"); // this month only
    clock = NOW - 3 * DAY;
    await signIn(PLAYER, server); // this week
    clock = NOW - 60 * 60 * 1000;
    await register("early_bird"); // today, signed out by now
    clock = NOW;
    const admin = (await signIn(ADMIN, server)).accessToken; // online, no heartbeat: away
    const newcomer = await register("newcomer"); // online, in game
    const post = (path, body, token = newcomer) => call("POST", path, { body, token, server });
    const install = (installationId, launcherVersion) => ({ installationId, launcherVersion, platform: "windows" });
    await post("/api/analytics/install", install("A", "0.1.6"));
    await post("/api/analytics/install", install("A", "0.1.7")); // the last report of an installation counts
    await post("/api/analytics/install", install("C", "0.1.6"));
    await post("/api/analytics/install", install("B", "0.1.7"), admin);
    await post("/api/presence/heartbeat", { status: "IN_GAME", installationId: "A", gameVersion: "1.4.2" });
    const event = (type, metadata = {}) => ({ type, metadata });
    await post("/api/analytics/events", {
      events: [
        event("DOWNLOAD_STARTED"),
        event("DOWNLOAD_STARTED"),
        event("DOWNLOAD_COMPLETED"),
        event("DOWNLOAD_FAILED", { failureCategory: "DOWNLOAD_FAILED" }),
        event("ERROR_OCCURRED", { errorType: "GAME_INSTALL", errorCode: "INSTALL_START_FAILED" }),
        event("ERROR_OCCURRED", { errorType: "GAME_LAUNCH", errorCode: "GAME_LAUNCH_FAILED" }),
        event("ERROR_OCCURRED", { errorType: "GAME_LAUNCH", errorCode: "GAME_LAUNCH_FAILED" }),
      ],
    });

    const stats = async (name) => (await call("GET", `/api/admin/stats/${name}`, { token: admin, server })).json.data;
    assert.deepEqual(await stats("overview"), {
      online: 2, peakToday: 3, inGame: 1, inLauncher: 0, downloading: 0, away: 1,
      totalAccounts: 5, newUsersToday: 2, downloadsToday: 2, apiHealth: "ok",
    });
    assert.deepEqual(await stats("users"), {
      dau: 3, wau: 4, mau: 5, registrationsToday: 2, registrationsWeek: 2, registrationsMonth: 3,
    });
    assert.deepEqual(await stats("downloads"), { started: 2, completed: 1, failed: 1, successRate: 50 });
    assert.deepEqual(await stats("errors"), [
      { error_code: "GAME_LAUNCH_FAILED", total: 2 },
      { error_code: "INSTALL_START_FAILED", total: 1 },
    ]);
    assert.deepEqual(await stats("versions"), {
      launcherVersions: [{ version: "0.1.7", percentage: 66.7 }, { version: "0.1.6", percentage: 33.3 }],
      gameVersions: [{ version: "1.4.2", percentage: 100 }],
    });
  } finally {
    await server.close();
  }
});

const NEWS_FORM = {
  title: "Patch 0.4.0",
  slug: "patch-0-4-0",
  category: "PATCH_NOTES",
  shortDescription: "Shown in launcher cards.",
  content: "Fixes\n- <b>not</b> markup",
  imageUrl: "",
  featured: false,
  publish: false,
};
const GAME_FORM = {
  version: "0.4.0",
  downloadUrl: "https://files.veldrin.test/Veldrin-0.4.0.zip",
  archiveSize: 104857600,
  sha256: "d".repeat(64),
  executablePath: "Veldrin.exe",
  publish: false,
};
const LAUNCHER_FORM = {
  version: "0.1.8",
  channel: "stable",
  architecture: "x86_64",
  downloadUrl: "https://files.veldrin.test/Veldrin-Launcher-0.1.8-setup.exe",
  signature: "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZQ==",
  releaseNotes: "",
  publish: false,
};

test("created entries are checked, refused when taken, and listed newest first as drafts or published", async () => {
  const admin = (await signIn(ADMIN)).accessToken;
  const create = (kind, body) => call("POST", `/api/admin/content/${kind}`, { body, token: admin });
  const refused = [
    ["news", { title: " " }, 400, "A title is required."],
    ["news", { title: "x".repeat(181) }, 400, "The title must be at most 180 characters."],
    ...["Patch-1", "patch--1", "-patch", ""].map((slug) => ["news", { slug }, 400, "The slug must be lower-case letters and digits, in groups joined by single hyphens."]),
    ["news", { category: "ALL" }, 400, "The category must be PATCH_NOTES, NEWS, MAINTENANCE or EVENTS."],
    ["news", { shortDescription: "x".repeat(501) }, 400, "The short description must be at most 500 characters."],
    ["news", { content: "" }, 400, "The article text is required."],
    ["news", { imageUrl: "javascript:alert(1)" }, 400, "The image address must be empty or an absolute http or https address."],
    ["news", { featured: "yes" }, 400, "Each yes-or-no setting must be true or false."],
    ["news", { slug: "patch-1-4-2-stormfront-balance" }, 409, "An article with this slug already exists."],
    ["game-releases", { version: "v0.4" }, 400, "The version must be a version number such as 0.4.0."],
    ["game-releases", { downloadUrl: "http://files.veldrin.test/a.zip" }, 400, "The download address must be an https:// address."],
    ["game-releases", { archiveSize: 0 }, 400, "The archive size must be a whole number of bytes above 0."],
    ["game-releases", { archiveSize: "104857600" }, 400, "The archive size must be a whole number of bytes above 0."],
    ["game-releases", { sha256: "g".repeat(64) }, 400, "The SHA-256 digest must be 64 hexadecimal digits."],
    ...["../Veldrin.exe", "/Veldrin.exe", "C:\\Veldrin.exe", "bin//Veldrin.exe"].map((executablePath) => ["game-releases", { executablePath }, 400, "The executable must be a relative path inside the archive, such as Veldrin.exe."]),
    ["launcher-releases", { channel: "nightly" }, 400, "The channel must be stable or beta."],
    ["launcher-releases", { architecture: "arm64" }, 400, "The architecture must be x86_64, i686 or aarch64."],
    ["launcher-releases", { downloadUrl: "ftp://files.veldrin.test/setup.exe" }, 400, "The installer address must be an https:// address."],
    ["launcher-releases", { signature: "  " }, 400, "The updater signature (.sig file content) is required."],
  ];
  const forms = { news: NEWS_FORM, "game-releases": GAME_FORM, "launcher-releases": LAUNCHER_FORM };
  for (const [kind, change, status, message] of refused) {
    assertFailure(await create(kind, { ...forms[kind], ...change }), status, message, `${kind} ${JSON.stringify(change).slice(0, 50)}`);
  }

  for (const kind of Object.keys(forms)) assert.equal((await create(kind, forms[kind])).status, 201, kind);
  assertFailure(await create("game-releases", { ...GAME_FORM, sha256: "e".repeat(64) }), 409, "A game release with this version already exists.");
  assertFailure(await create("launcher-releases", LAUNCHER_FORM), 409, "A launcher release for this version, channel and architecture already exists.");
  assert.equal((await create("launcher-releases", { ...LAUNCHER_FORM, channel: "beta" })).status, 201);

  const content = (await call("GET", "/api/admin/content", { token: admin })).json.data;
  const brief = (entry) => [entry.id, entry.title ?? entry.version, entry.status];
  assert.deepEqual(content.news.slice(0, 2).map(brief), [[109, "Patch 0.4.0", "DRAFT"], [108, "Patch 1.4.2: Stormfront balance", "PUBLISHED"]]);
  assert.equal(content.news[0].slug, "patch-0-4-0");
  assert.deepEqual(content.gameReleases.map(brief), [[1, "0.4.0", "DRAFT"]]);
  assert.equal(content.gameReleases[0].download_url, GAME_FORM.downloadUrl);
  assert.deepEqual(content.launcherReleases.map((entry) => [entry.id, entry.channel, entry.status]), [[2, "beta", "DRAFT"], [1, "stable", "DRAFT"]]);
  assert.equal((await call("GET", "/api/news")).json.data.articles.length, 8, "a draft is not listed");
});

test("publishing a game release makes it the version players get; unpublishing brings back the one before", async () => {
  const server = await startLocalApi({ game: RELEASE });
  try {
    const admin = (await signIn(ADMIN, server)).accessToken;
    const post = (path, body = {}) => call("POST", path, { body, token: admin, server });
    const version = async () => (await call("GET", "/api/game/version", { server })).json.data.game;
    const content = async () => (await call("GET", "/api/admin/content", { token: admin, server })).json.data;
    assert.deepEqual((await content()).gameReleases.map((entry) => [entry.id, entry.version, entry.status]), [[1, "1.4.2", "PUBLISHED"]]);

    const created = (await post("/api/admin/content/game-releases", GAME_FORM)).json.data;
    assert.deepEqual(await version(), RELEASE, "a draft changes nothing");
    assert.equal((await post(`/api/admin/content/game/${created.id}/publish`)).json.data.status, "PUBLISHED");
    const offered = { version: "0.4.0", downloadUrl: GAME_FORM.downloadUrl, size: 104857600, sha256: "d".repeat(64), executable: "Veldrin.exe" };
    assert.deepEqual(await version(), offered);
    assert.equal((await post(`/api/admin/content/game/${created.id}/unpublish`)).json.data.status, "DRAFT");
    assert.deepEqual(await version(), RELEASE);
    await post("/api/admin/content/game/1/unpublish");
    assert.equal(await version(), null);
    await post("/api/admin/content/game-releases", { ...GAME_FORM, version: "0.4.1", publish: true });
    assert.equal((await version()).version, "0.4.1", "published at once");

    for (const [path, message] of [
      ["/api/admin/content/game/99/publish", "No game release has this id."],
      ["/api/admin/content/news/abc/publish", "No news article has this id."],
      ["/api/admin/content/launcher/1/unpublish", "No launcher release has this id."],
      ["/api/admin/content/patches/1/publish", "This endpoint does not exist."],
    ]) {
      assertFailure(await post(path), 404, message, path);
    }
  } finally {
    await server.close();
  }
});

test("published news is listed for players, first as the newest, and leaves the list when moved back to draft", async () => {
  const admin = (await signIn(ADMIN)).accessToken;
  const post = (path, body = {}) => call("POST", path, { body, token: admin });
  const listed = async () => (await call("GET", "/api/news?limit=3")).json.data.articles;
  const created = (await post("/api/admin/content/news", { ...NEWS_FORM, featured: true, publish: true })).json.data;
  const [first] = await listed();
  assert.deepEqual(first, {
    id: created.id,
    category: "PATCH_NOTES",
    title: "Patch 0.4.0",
    shortDescription: "Shown in launcher cards.",
    content: "Fixes\n- <b>not</b> markup",
    imageUrl: "",
    featured: true,
    publishedAt: created.published_at,
  });
  await post(`/api/admin/content/news/${created.id}/unpublish`);
  await post("/api/admin/content/news/108/unpublish");
  assert.deepEqual((await listed()).map((article) => article.id), [107, 106, 105]);
  await post("/api/admin/content/news/108/publish");
  assert.equal((await listed())[0].id, 108, "published again, as the newest");
});
