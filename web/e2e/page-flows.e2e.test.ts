// The built page in headless Chromium against the local web API, with a fake native side
// (or none, as in a plain browser). Each flow ends by checking that no token reached the
// engine's storage, and leaves a screenshot under VELDRIN_E2E_SHOTS when that is set.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { DEMO_ACCOUNTS } from "../../tools/local-api/server.mjs";
import { nativeCalls, storedToken, type FakeNativeOptions } from "./support/fake-native";
import { admin, player, shell, signIn, usePageFlows } from "./support/page-flows";

const flows = usePageFlows("page-flows");
const { secrets } = flows;
const open = flows.open;

// Keeps the tokens of a sign-in the test made itself, for the storage check.
async function signedInTokens() {
  const { session } = await flows.control.login(player.username, player.password);
  secrets.add(session.refreshToken);
  secrets.add(session.accessToken);
  return session;
}

const rowState = (page: Page, id: string) => page.locator(`[data-row="${id}"]`).getAttribute("data-state");
const counter = (page: Page) => page.getByTestId("startup-counter").innerText();
const signInScreen = (page: Page) => page.getByRole("heading", { name: "Welcome back." });

describe("start-up", () => {
  it("cold start ticks the checklist and lands on the sign-in screen", async () => {
    const page = await open();
    await signInScreen(page).waitFor();
    const names = (await flows.control.requests()).map((request) => `${request.method} ${request.path}`);
    expect(names).toEqual(["GET /api/health", "GET /api/news?limit=1"]);
    const calls = (await nativeCalls(page)).map(([name]) => name);
    expect(calls).toEqual(["read_auth_session", "get_game_installation"]);
    expect(flows.problems()).toEqual([]);
  });

  it("service down at start, then Try again", async () => {
    await flows.control.scenario({
      path: "/api/health",
      status: 503,
      body: "<html><body>Down</body></html>",
      contentType: "text/html",
    });
    const page = await open();
    await page.getByRole("heading", { name: "Veldrin Services Unavailable" }).waitFor();
    expect(await page.locator('[data-row="api"] .row-detail').innerText()).toBe(
      "Unable to connect to Veldrin Services",
    );
    for (const id of ["session", "launcher", "game", "news", "friends"])
      expect(await rowState(page, id)).toBe("pending");
    expect(await counter(page)).toBe("0/6");
    await expect.poll(() => page.getByRole("button", { name: "Open offline preview" }).isVisible()).toBe(true);

    await flows.control.clearScenarios();
    await page.getByRole("button", { name: "Try again" }).click();
    await signInScreen(page).waitFor();
  });

  it("news failing at start keeps the news row spinning", async () => {
    await flows.control.scenario({
      path: "/api/news",
      status: 500,
      body: { success: false, error: { message: "News is down." } },
    });
    const page = await open();
    await page.getByRole("heading", { name: "Veldrin Services Unavailable" }).waitFor();
    expect(await rowState(page, "api")).toBe("failed");
    expect(await rowState(page, "news")).toBe("running");
    expect(await rowState(page, "friends")).toBe("pending");
    expect(await counter(page)).toBe("3/6");
  });

  it("a build without a web API sends no request at all", async () => {
    const external: string[] = [];
    const page = await open({ configured: false });
    page.on("request", (request) => {
      if (!request.url().startsWith(flows.unconfiguredOrigin())) external.push(request.url());
    });
    await signInScreen(page).waitFor();
    expect(await page.getByRole("status").innerText()).toContain("VELDRIN_API_BASE");
    expect(await page.getByLabel("Username or email").isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Sign in", exact: true }).isDisabled()).toBe(true);
    expect(external).toEqual([]);
    expect((await flows.control.requests()).length).toBe(0);
  });
});

describe("the saved session", () => {
  it("restores from a saved token and stores the rotated one", async () => {
    const saved = await signedInTokens();
    const page = await open({ native: { storedRefreshToken: saved.refreshToken } });
    await shell(page).waitFor();
    expect(await page.locator(".user-display-name").innerText()).toBe(player.displayName);
    const rotated = await storedToken(page);
    expect(rotated).not.toBeNull();
    expect(rotated).not.toBe(saved.refreshToken);
    expect(await flows.control.refresh(saved.refreshToken)).toBe(401);
    secrets.add(rotated!);
  });

  it("an expired saved session, through the offline preview", async () => {
    const saved = await signedInTokens();
    await flows.control.scenario({ path: "/api/health", drop: true });
    await flows.control.scenario({
      path: "/api/auth/refresh",
      status: 401,
      body: { success: false, error: { message: "Expired." } },
    });
    const page = await open({ native: { storedRefreshToken: saved.refreshToken } });
    await page.getByRole("button", { name: "Open offline preview" }).click();
    await page.getByText("Your saved session has expired. Please sign in again.").waitFor();
    const calls = (await nativeCalls(page)).map(([name]) => name);
    expect(calls).toEqual(["read_auth_session", "clear_auth_session"]);
    expect(await storedToken(page)).toBeNull();
  });
});

describe("signing in and registering", () => {
  it("with Remember me the issued refresh token goes to the native store", async () => {
    const page = await open();
    await signIn(page, player.username, player.password, true);
    await shell(page).waitFor();
    const stored = await storedToken(page);
    expect(stored).toMatch(/^[A-Za-z0-9_-]{40,}$/);
    secrets.add(stored!);
    const login = (await flows.control.requests()).find(
      (request) => request.method === "POST" && request.path === "/api/auth/login",
    )!;
    expect(Object.keys(login.body as object)).toEqual([
      "identifier",
      "password",
      "rememberMe",
      "launcherVersion",
      "platform",
    ]);
    expect(login.body).toMatchObject({
      identifier: player.username,
      rememberMe: true,
      launcherVersion: "0.1.7",
      platform: "windows",
    });
  });

  it("without Remember me an earlier saved session is deleted", async () => {
    await flows.control.scenario({
      path: "/api/auth/refresh",
      status: 401,
      body: { success: false, error: { message: "Expired." } },
    });
    const page = await open({ native: { storedRefreshToken: "earlier-token-".padEnd(48, "x") } });
    await signInScreen(page).waitFor();
    await signIn(page, player.email, player.password, false);
    await shell(page).waitFor();
    expect(await storedToken(page)).toBeNull();
    expect((await nativeCalls(page)).filter(([name]) => name === "store_auth_session")).toEqual([]);
  });

  it("a refused sign-in shows the service's message", async () => {
    const page = await open();
    await signIn(page, ` ${player.username} `, player.password, true);
    const alert = page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.innerText()).toBe("The username, email or password is incorrect.");
    expect(await storedToken(page)).toBeNull();
  });

  it("registers a new account, refuses a taken name, and keeps the error across tabs", async () => {
    const page = await open();
    await signInScreen(page).waitFor();
    const register = async (username: string) => {
      await page.getByRole("tab", { name: "Create account" }).click();
      await page.getByRole("heading", { name: "Create your account." }).waitFor();
      await page.getByLabel("Username").fill(username);
      await page.getByLabel("Display name").fill("New Player");
      await page.getByLabel("Email").fill(`${username}@veldrin.test`);
      await page.locator('input[name="password"]').fill("a-long-password-1");
      await page.getByLabel("I agree to the Veldrin Terms of Service and Privacy Policy.").check();
      await page.getByRole("button", { name: "Create account", exact: true }).click();
    };
    await register(player.username);
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("This username is already taken.");
    await page.getByRole("tab", { name: "Sign in" }).click();
    await page.getByLabel("Username or email").waitFor();
    expect(await page.getByLabel("Username or email").inputValue()).toBe("");
    expect(await page.getByRole("alert").innerText()).toBe("This username is already taken.");

    await register("newcomer");
    await shell(page).waitFor();
    expect(await page.locator(".user-name").innerText()).toBe("@newcomer");
    expect(await storedToken(page)).toBeNull();
  });
});

describe("the shell", () => {
  async function signedIn(native: FakeNativeOptions | false = {}) {
    const page = await open({ native });
    await signIn(page, player.username, player.password, false);
    await shell(page).waitFor();
    return page;
  }

  it("navigates and toggles the overlay panel", async () => {
    const page = await signedIn();
    const current = () => page.locator(".page-column").getAttribute("data-page");
    for (const [label, id] of [
      ["Game", "game"],
      ["Patch Notes", "patches"],
      ["News", "news"],
      ["Settings", "settings"],
      ["Dashboard", "dashboard"],
    ]) {
      const entry = shell(page).getByRole("button", { name: label, exact: true });
      await entry.click();
      expect(await current()).toBe(id);
      expect(await entry.getAttribute("class")).toContain("nav-item-active");
    }
    const panel = page.locator(".overlay-panel");
    await page.getByRole("button", { name: "Notifications" }).click();
    expect(await panel.getAttribute("data-panel")).toBe("notifications");
    await page.getByRole("button", { name: /^Friends/ }).click();
    expect(await panel.getAttribute("data-panel")).toBe("friends");
    await page.getByRole("button", { name: "Game", exact: true }).click();
    await panel.waitFor({ state: "detached" });
    await page.getByRole("button", { name: /^Friends/ }).click();
    await page.locator(".overlay-close").click();
    await panel.waitFor({ state: "detached" });
    expect(await page.locator(".badge-white").innerText()).toBe("2");
  });

  it("a panel turned around at any moment of its slide ends where it was sent", async () => {
    const page = await signedIn();
    await page.clock.install();
    const panels = () => page.locator(".overlay-panel").evaluateAll((nodes) => nodes.map((node) => node.className));
    const friends = page.getByRole("button", { name: /^Friends/ });
    // Past the slide (180 ms) and the frame before it; longer only runs more of the page's timers.
    const SETTLED = 400;
    // Every 10 ms across the slide and a little past it, so one turn lands on each frame and on
    // the moment the slide's own timer ends.
    for (let ms = 0; ms <= 240; ms += 10) {
      await friends.dispatchEvent("click");
      await page.clock.runFor(ms);
      await friends.dispatchEvent("click");
      await page.clock.runFor(SETTLED);
      expect({ ms, closed: await panels() }).toEqual({ ms, closed: [] });

      await friends.dispatchEvent("click");
      await page.clock.runFor(SETTLED);
      await friends.dispatchEvent("click");
      await page.clock.runFor(ms);
      await friends.dispatchEvent("click");
      await page.clock.runFor(SETTLED);
      expect({ ms, opened: await panels() }).toEqual({ ms, opened: ["overlay-panel overlay-slide-enter-done"] });
      await friends.dispatchEvent("click");
      await page.clock.runFor(SETTLED);
    }
  }, 180_000); // about 300 calls into the page: on a loaded machine more than the usual minute

  it("window buttons and the drag area call their commands", async () => {
    const page = await signedIn();
    for (const label of ["Minimize window", "Maximize window", "Close window to system tray"]) {
      await page.getByRole("button", { name: label }).click();
    }
    await page.locator(".window-title").click();
    await page.locator(".window-title").click({ button: "right" });
    const windowCalls = (await nativeCalls(page)).map(([name]) => name).filter((name) => name.startsWith("desktop_"));
    // A press on a button is the button's, not a move.
    expect(windowCalls).toEqual([
      "desktop_minimize",
      "desktop_toggle_maximize",
      "desktop_hide",
      "desktop_start_dragging",
    ]);
  });

  it("shows each refused quit for 6 s", async () => {
    const page = await signedIn();
    await page.clock.install();
    await expect
      .poll(async () => (await nativeCalls(page)).some(([name]) => name === "plugin:event|listen"))
      .toBe(true);
    const emit = (text: string) =>
      page.evaluate((payload) => window.__fakeNative.emit("launcher-quit-blocked", payload), text);
    const toast = page.locator(".quit-toast");
    await emit("Close Veldrin or wait for the active task before quitting.");
    expect(await toast.innerText()).toBe("Close Veldrin or wait for the active task before quitting.");
    await page.clock.runFor(4_000);
    await emit("Second notice.");
    expect(await toast.innerText()).toBe("Second notice.");
    await page.clock.runFor(2_000);
    await toast.waitFor({ state: "detached" });
  });

  it("no quit notice shows before the shell", async () => {
    const page = await open();
    await signInScreen(page).waitFor();
    await page.evaluate(() => window.__fakeNative.emit("launcher-quit-blocked", "Too early."));
    expect(await page.locator(".quit-toast").count()).toBe(0);
  });

  it("in a plain browser every wrapper takes its fallback", async () => {
    const page = await signedIn(false);
    for (const label of ["Minimize window", "Maximize window", "Close window to system tray"]) {
      await page.getByRole("button", { name: label }).click();
    }
    await page.locator(".window-title").click();
    expect(flows.problems()).toEqual([]);
    expect(await page.evaluate(() => "__VELDRIN_HOST__" in window)).toBe(false);
  });
});

describe("the administration route", () => {
  it.each([
    ["/admin/", admin.username, "Control Center"],
    ["/admin", player.username, "Administrator access required"],
  ])("%s shows %s its view", async (path, account, heading) => {
    const page = await open({ path });
    // A browser's page: no window header on its sign-in screen either.
    await signInScreen(page).waitFor();
    expect(await page.locator("header[data-drag-region]").count()).toBe(0);
    const { password } = DEMO_ACCOUNTS.find((known) => known.username === account)!;
    await signIn(page, account, password, false);
    await page.getByRole("heading", { name: heading, exact: true }).waitFor();
    expect(await page.locator("header[data-drag-region]").count()).toBe(0);
  });

  it("a longer path opens the shell", async () => {
    const page = await open({ path: "/admin/stats" });
    await signIn(page, admin.username, admin.password, false);
    await shell(page).waitFor();
  });
});
